set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# A battle must come out the same on every machine, so no fused multiply-add. Slices are reinterpreted, so no
# type-based aliasing. Records are filled with designated initialisers that leave the rest at its default.
add_compile_options(-Wall -Wextra -Werror -Wno-missing-designated-field-initializers -ffp-contract=off
                    -fno-strict-aliasing)
# Each segment starts on a page of its own: otherwise this mold can let the read-only part after relocation begin
# inside a page that nothing maps, and the program then fails to load.
add_link_options(-fuse-ld=mold -Wl,-z,separate-loadable-segments)

# Paths are hashed relative to the checkout, so that all checkouts share one cache.
find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()
