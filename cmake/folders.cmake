include(GoogleTest)

option(KORVATH_THREADED_TESTS_ONLY "Build and run only the tests of folders that use threads" OFF)

# Adds every folder below `root` that has a CMakeLists.txt, so a new folder touches no shared file.
function(korvath_add_folders root)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${root}/CMakeLists.txt)
    foreach(list IN LISTS lists)
        get_filename_component(folder ${list} DIRECTORY)
        add_subdirectory(${folder})
    endforeach()
endfunction()

# The .cpp files below <root>/<folder>, without those of sub-folders that are libraries of their own.
function(korvath_sources result root folder)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${root}/${folder}/*.cpp)
    file(GLOB_RECURSE lists RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/${folder}/CMakeLists.txt)
    list(REMOVE_ITEM lists ${folder}/CMakeLists.txt)
    foreach(list IN LISTS lists)
        get_filename_component(nested ${list} DIRECTORY)
        list(FILTER files EXCLUDE REGEX "/${root}/${nested}/")
    endforeach()
    set(${result} ${files} PARENT_SCOPE)
endfunction()

# Declares the calling folder. For src/backend/model that makes, from the files that exist:
#
#   backend_model          src/backend/model/             the library
#   backend_model_support  tests/backend/model/support/   fixtures, also for benchmarks and other folders' tests
#   backend_model_tests    tests/backend/model/           labelled "backend/model"
#   backend_model_bench    benchmarks/backend/model/      also part of korvath-bench
#
#   PUBLIC    what the headers include
#   PRIVATE   what only the sources include
#   TESTS     what fixtures, tests and benchmarks need besides
#   THREADS   the tests also run under the thread sanitizer
function(korvath_library)
    cmake_parse_arguments(ARG "THREADS" "" "PUBLIC;PRIVATE;TESTS" ${ARGN})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" name ${folder})

    korvath_sources(sources src ${folder})
    add_library(${name} STATIC EXCLUDE_FROM_ALL ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})

    korvath_sources(tests tests ${folder})
    set(fixtures ${tests})
    list(FILTER fixtures INCLUDE REGEX "/tests/${folder}/support/")
    list(FILTER tests EXCLUDE REGEX "/tests/${folder}/support/")
    if(fixtures)
        add_library(${name}_support STATIC EXCLUDE_FROM_ALL ${fixtures})
        target_link_libraries(${name}_support PUBLIC ${name} test_support ${ARG_TESTS})
    else()
        add_library(${name}_support INTERFACE)
        target_link_libraries(${name}_support INTERFACE ${name} test_support ${ARG_TESTS})
    endif()

    if(tests AND (ARG_THREADS OR NOT KORVATH_THREADED_TESTS_ONLY))
        add_executable(${name}_tests ${tests})
        target_link_libraries(${name}_tests PRIVATE ${name}_support test_main)
        gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                             PROPERTIES LABELS ${folder})
    endif()

    korvath_sources(benchmarks benchmarks ${folder})
    if(benchmarks)
        add_library(${name}_benchmarks OBJECT EXCLUDE_FROM_ALL ${benchmarks})
        target_link_libraries(${name}_benchmarks PUBLIC ${name}_support benchmark_main)
        add_executable(${name}_bench EXCLUDE_FROM_ALL)
        target_link_libraries(${name}_bench PRIVATE ${name}_benchmarks benchmark_main)
        target_link_libraries(korvath-bench PRIVATE ${name}_benchmarks)
    endif()
endfunction()
