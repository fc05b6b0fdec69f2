# Fails unless a slice kept beyond the temporary container that it views is refused when the program is built, while
# the same temporary passed as an argument, and a slice of a container that stays, build.
# cmake -DCOMPILER=<C++ compiler> -DSOURCES=<src folder> -DWORK=<scratch folder> -P kept_slice.cmake
cmake_minimum_required(VERSION 3.25)

set(source ${WORK}/kept_slice.cpp)
file(WRITE ${source} [=[
#include <array>
#include <span>
#include <vector>

#include "native_memory/vector.h"

using Korvath::NativeMemory::FixedVector;
using Korvath::NativeMemory::Slice;

int Count(Slice<const int> numbers) {
    return numbers.Length();
}

int Use() {
    std::vector<int> kept{1, 2};
    const Slice<const int> viewed = kept;
    const Slice<const int> throughView = std::span<int>(kept);
    int count = Count(std::vector<int>{1, 2, 3}) + Count(std::array{1, 2}) + Count(FixedVector<int>()) +
                viewed.Length() + throughView.Length();
#ifdef ASSIGNED
    Slice<const int> dangling;
    dangling = TEMPORARY;
#else
    const Slice<const int> dangling = TEMPORARY;
#endif
    return count + dangling.Length();
}
]=])

# Each temporary that owns its elements must be refused where a slice, made or assigned from it, outlives it; a view
# of a kept container builds.
foreach(form IN ITEMS MADE ASSIGNED)
    foreach(temporary IN ITEMS "std::span<int>(kept)" "std::vector<int>{1, 2}" "std::array{1, 2}" "FixedVector<int>()")
        execute_process(COMMAND ${COMPILER} -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I${SOURCES} -D${form}
                                "-DTEMPORARY=${temporary}" ${source} RESULT_VARIABLE result ERROR_VARIABLE errors)
        if(temporary MATCHES "^std::span")
            if(NOT result EQUAL 0)
                message(FATAL_ERROR "A view, or a temporary passed as an argument, was refused:\n${errors}")
            endif()
        elseif(result EQUAL 0 OR NOT errors MATCHES "dangling|deleted")
            message(FATAL_ERROR "A slice ${form} from the temporary ${temporary} was built:\n${errors}")
        endif()
    endforeach()
endforeach()
