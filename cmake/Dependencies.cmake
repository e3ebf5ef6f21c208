# Debian's packages, found through pkg-config or CMake's own modules.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)

pkg_check_modules(PC_SDL2 REQUIRED IMPORTED_TARGET sdl2)
# Lua's C++ build: an error raised in a native function unwinds our frames
# (destructors run) instead of jumping over them.
pkg_check_modules(PC_LUA REQUIRED IMPORTED_TARGET lua5.1-c++)
pkg_check_modules(PC_MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(PC_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(PC_VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile vorbisenc)

find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(TINYXML_LIBRARY tinyxml REQUIRED)

add_library(Deps::sdl2 ALIAS PkgConfig::PC_SDL2)
add_library(Deps::lua ALIAS PkgConfig::PC_LUA)
add_library(Deps::minizip ALIAS PkgConfig::PC_MINIZIP)
add_library(Deps::png ALIAS PkgConfig::PC_PNG)
add_library(Deps::vorbis ALIAS PkgConfig::PC_VORBISFILE)
add_library(Deps::jpeg ALIAS JPEG::JPEG)

add_library(Deps_tinyxml INTERFACE)
target_include_directories(Deps_tinyxml INTERFACE ${TINYXML_INCLUDE_DIR})
# Debian's TinyXML is built with its std::string interface.
target_compile_definitions(Deps_tinyxml INTERFACE TIXML_USE_STL)
target_link_libraries(Deps_tinyxml INTERFACE ${TINYXML_LIBRARY})
add_library(Deps::tinyxml ALIAS Deps_tinyxml)

add_library(Deps_gl INTERFACE)
target_link_libraries(Deps_gl INTERFACE OpenGL::GL OpenGL::EGL)
add_library(Deps::gl ALIAS Deps_gl)
