# vorlix_windows_program(TARGET ICON png DESCRIPTION text): on Windows the program is two files
# of one main.cpp: TARGET.exe, a windowed program that starts from the Start menu without a
# console window, and TARGET.com, the same program as a console program, which cmd and
# PowerShell run first when TARGET is typed (.COM comes before .EXE in PATHEXT), so that
# "radload --program FILE" prints to that console and hands back its exit status. Both carry
# the program's icon and version. The windowed target is TARGET, the console one
# TARGET_console.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(vorlix_windows_program target)
    cmake_parse_arguments(P "" "ICON;DESCRIPTION" "" ${ARGN})
    set(ico ${CMAKE_CURRENT_BINARY_DIR}/${target}.ico)
    add_custom_command(OUTPUT ${ico}
        COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/png-to-ico.py ${P_ICON} ${ico}
        DEPENDS ${P_ICON} ${PROJECT_SOURCE_DIR}/cmake/png-to-ico.py
        VERBATIM)
    set(VORLIX_RC_ICON ${target}.ico)
    set(VORLIX_RC_NAME ${target})
    set(VORLIX_RC_DESCRIPTION "${P_DESCRIPTION}")
    string(REPLACE "." "," VORLIX_RC_VERSION "${PROJECT_VERSION}.0")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc
        @ONLY)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
        OBJECT_DEPENDS ${ico})
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)

    get_target_property(sources ${target} SOURCES)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    add_executable(${target}_console ${sources})
    target_link_libraries(${target}_console PRIVATE ${libraries})
    # The same file name with the suffix cmd looks for first; the import library of each
    # (MinGW makes one for every program) under a name of its own.
    set_target_properties(${target}_console PROPERTIES OUTPUT_NAME ${target} SUFFIX .com
        IMPORT_SUFFIX .com.a)
    vorlix_target(${target}_console)
endfunction()
