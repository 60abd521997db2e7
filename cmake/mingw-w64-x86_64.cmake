# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix-thread compilers, which Qt's
# threads need). Used for the cross Qt and for our own Windows build alike.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORLIX_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORLIX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORLIX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VORLIX_MINGW}-windres)

# Headers and libraries from the MinGW tree and the cross Qt; programs (moc, rcc, uic) from the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VORLIX_MINGW})
if(DEFINED ENV{VORLIX_WINDOWS_QT})
    list(APPEND CMAKE_FIND_ROOT_PATH $ENV{VORLIX_WINDOWS_QT})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The test programs run under Wine.
find_program(VORLIX_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VORLIX_WINE NAMES wine64 wine)
if(VORLIX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VORLIX_WINE})
endif()
