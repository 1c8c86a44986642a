# Common settings for every target of the project. Include paths and links are set per target,
# never for a whole directory, so that a target only sees what it links.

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
if(VPUB_TSAN)
    if(VPUB_SANITIZE)
        message(FATAL_ERROR "VPUB_TSAN and VPUB_SANITIZE cannot be built together")
    endif()
    target_compile_options(vpub_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(vpub_options INTERFACE -fsanitize=thread)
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

# The program's own code also says how each text literal becomes a QString. Tests keep plain
# literals in their tables of cases.
add_library(vpub_strict INTERFACE)
target_link_libraries(vpub_strict INTERFACE vpub_options)
target_compile_definitions(vpub_strict INTERFACE QT_NO_CAST_FROM_ASCII)

# Precompiled headers: the Qt and standard headers that most sources include, compiled once per
# set of compile flags (the program's code, its widget code, the tests) and reused by every
# target of that set.
set(vpub_pch_core <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap>
    <QObject> <QRegularExpression> <QString> <QStringList> <QVariant> <functional> <memory>
    <optional> <stdexcept> <vector>)
set(vpub_pch_widgets <QAbstractItemView> <QComboBox> <QDialog> <QHeaderView> <QLabel>
    <QLineEdit> <QMainWindow> <QMessageBox> <QPushButton> <QTableView> <QTreeWidget>
    <QVBoxLayout> <QWidget>)

# vpub_pch_source(NAME SETTINGS [QT ...] [LIBS ...] HEADERS ...)
# A target vpub_pch_NAME that only compiles the headers, with the common settings SETTINGS
# (vpub_strict or vpub_options), for other targets to reuse.
function(vpub_pch_source name settings)
    cmake_parse_arguments(ARG "" "" "QT;LIBS;HEADERS" ${ARGN})
    set(source ${PROJECT_BINARY_DIR}/pch/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles the precompiled headers of ${name}.\n")
    add_library(vpub_pch_${name} OBJECT ${source})
    target_link_libraries(vpub_pch_${name} PRIVATE ${settings})
    foreach(component IN LISTS ARG_QT)
        target_link_libraries(vpub_pch_${name} PRIVATE Qt6::${component})
    endforeach()
    target_link_libraries(vpub_pch_${name} PRIVATE ${ARG_LIBS})
    target_precompile_headers(vpub_pch_${name} PRIVATE ${ARG_HEADERS})
endfunction()

if(VPUB_PCH)
    vpub_pch_source(core vpub_strict QT Core HEADERS ${vpub_pch_core})
    vpub_pch_source(widgets vpub_strict QT Core Gui Widgets
                    HEADERS ${vpub_pch_core} ${vpub_pch_widgets})
endif()

# vpub_use_pch(TARGET SET): the target reuses the precompiled headers of that set.
function(vpub_use_pch target set)
    if(VPUB_PCH)
        target_precompile_headers(${target} REUSE_FROM vpub_pch_${set})
    endif()
endfunction()

# vpub_link(TARGET [TEST] [DEPS ...] [QT ...] [LIBS ...])
# Links a target PRIVATE to the common settings (vpub_strict, for a TEST vpub_options), vpub
# libraries (DEPS, without the prefix), Qt components (QT) and other libraries (LIBS). A private
# link passes on no include path, so each target names every library whose headers its sources
# include, also those that come in through another library's headers.
function(vpub_link target)
    cmake_parse_arguments(ARG "TEST" "" "DEPS;QT;LIBS" ${ARGN})
    if(ARG_TEST)
        target_link_libraries(${target} PRIVATE vpub_options)
    else()
        target_link_libraries(${target} PRIVATE vpub_strict)
    endif()
    foreach(dep IN LISTS ARG_DEPS)
        target_link_libraries(${target} PRIVATE vpub_${dep})
    endforeach()
    foreach(component IN LISTS ARG_QT)
        target_link_libraries(${target} PRIVATE Qt6::${component})
    endforeach()
    if(ARG_LIBS)
        target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    endif()
endfunction()

# vpub_add_library(NAME [DEPS ...] [QT ...] [LIBS ...])
# Creates the static library vpub_NAME from the .cpp files of the calling folder but main.cpp
# (the entry of the folder's own program) and *_module.cpp (a module that the folder's program
# loads when it needs it, built on its own), linked as vpub_link says. Its headers are included as
# "NAME/file.h" through an include folder that holds only a link to this folder, so a target
# that does not link the library cannot include them.
function(vpub_add_library name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    list(FILTER sources EXCLUDE REGEX "_module\\.cpp$")
    if(NOT sources)
        message(FATAL_ERROR "vpub_add_library(${name}): no sources in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    add_library(vpub_${name} STATIC ${sources})
    set(include_root ${PROJECT_BINARY_DIR}/include/${name})
    file(MAKE_DIRECTORY ${include_root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${include_root}/${name} SYMBOLIC)
    target_include_directories(vpub_${name} PUBLIC ${include_root})
    vpub_link(vpub_${name} ${ARGN})
    if("Widgets" IN_LIST ARGN)
        vpub_use_pch(vpub_${name} widgets)
    else()
        vpub_use_pch(vpub_${name} core)
    endif()
endfunction()

# vpub_add_test(NAME [DEPS ...] [QT ...] [LIBS ...] [GUI])
# One GoogleTest executable from the *_test.cpp files of the calling folder, registered with
# CTest test by test.
function(vpub_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        message(FATAL_ERROR "vpub_add_test(${name}): no tests in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE vpub_test_support GTest::gtest GTest::gmock)
    if(ARG_GUI)
        target_link_libraries(test_${name} PRIVATE vpub_test_main_gui)
    else()
        target_link_libraries(test_${name} PRIVATE vpub_test_main)
    endif()
    if(VPUB_TSAN)
        # Children started as ThreadSanitizer can follow them (see the file).
        target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/tsan_child_start.cpp)
        target_link_libraries(test_${name} PRIVATE ${CMAKE_DL_LIBS})
    endif()
    vpub_link(test_${name} TEST ${ARG_UNPARSED_ARGUMENTS})
    vpub_use_pch(test_${name} tests)
    gtest_discover_tests(test_${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_PREFIX "${name}.")
endfunction()
