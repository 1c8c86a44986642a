# Common settings for every target of the project. Include paths and links are set per target,
# never for a whole directory, so that a library only sees what it links.

add_library(vpub_options INTERFACE)
target_compile_options(vpub_options INTERFACE -Wall -Wextra -Wpedantic)
if(VPUB_WERROR)
    target_compile_options(vpub_options INTERFACE -Werror)
endif()
if(VPUB_SANITIZE)
    target_compile_options(vpub_options INTERFACE -fsanitize=address,undefined
                           -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(vpub_options INTERFACE -fsanitize=address,undefined)
endif()
if(VPUB_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VPUB_FUZZ needs clang (CXX=clang++)")
    endif()
    # Every library gets coverage for libFuzzer and the sanitizers; only the fuzz programs link
    # libFuzzer's main.
    target_compile_options(vpub_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                           -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(vpub_options INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(vpub_options INTERFACE
    QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY QT_NO_FOREACH QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

# vpub_add_library(NAME [DEPS ...] [QT ...] [LIBS ...])
# Creates the static library vpub_NAME from the .cpp files of the calling folder but main.cpp
# (the entry of the folder's own program). DEPS are other vpub libraries (without the prefix),
# QT are Qt components. Headers are included as "NAME/file.h" from the src folder. A folder
# without sources yet gives an interface library.
function(vpub_add_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;QT;LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    if(sources)
        add_library(vpub_${name} STATIC ${sources})
        # Links are private: a library sees only the libraries it names itself.
        set(scope PRIVATE)
        target_link_libraries(vpub_${name} PRIVATE vpub_options)
        if(ARG_LIBS)
            target_link_libraries(vpub_${name} PRIVATE ${ARG_LIBS})
        endif()
    else()
        add_library(vpub_${name} INTERFACE)
        set(scope INTERFACE)
    endif()
    if(sources)
        target_include_directories(vpub_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    else()
        target_include_directories(vpub_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    endif()
    foreach(dep IN LISTS ARG_DEPS)
        target_link_libraries(vpub_${name} ${scope} vpub_${dep})
    endforeach()
    foreach(component IN LISTS ARG_QT)
        target_link_libraries(vpub_${name} ${scope} Qt6::${component})
    endforeach()
endfunction()

# vpub_add_test(NAME [DEPS ...] [QT ...] [LIBS ...] [GUI])
# One GoogleTest executable from the *_test.cpp files of the calling folder, registered with
# CTest test by test.
function(vpub_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "DEPS;QT;LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE vpub_options GTest::gtest GTest::gmock)
    if(ARG_GUI)
        target_link_libraries(test_${name} PRIVATE vpub_test_support_gui)
    else()
        target_link_libraries(test_${name} PRIVATE vpub_test_support)
    endif()
    foreach(dep IN LISTS ARG_DEPS)
        target_link_libraries(test_${name} PRIVATE vpub_${dep})
    endforeach()
    foreach(component IN LISTS ARG_QT)
        target_link_libraries(test_${name} PRIVATE Qt6::${component})
    endforeach()
    if(ARG_LIBS)
        target_link_libraries(test_${name} PRIVATE ${ARG_LIBS})
    endif()
    gtest_discover_tests(test_${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_PREFIX "${name}.")
endfunction()
