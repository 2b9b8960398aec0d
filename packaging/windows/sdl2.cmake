# SDL2 for the Windows build, compiled from Debian's source package (SDL2_SOURCE, which
# packaging/windows/fetch-sdl2.sh unpacks) as a part of this build: its configuration, which
# compiles its test programs one at a time, runs while the programs' own files compile beside
# it. It is built in SDL2_FOLDER/build and installed into SDL2_FOLDER/prefix, outside this
# build's folder, so that it is built once even when this folder starts afresh.
include(ExternalProject)

set(SDL2_SOURCE "" CACHE PATH "SDL2's unpacked source")
set(SDL2_FOLDER "${PROJECT_BINARY_DIR}/sdl2" CACHE PATH "Where SDL2 is built and installed")
set(SDL2_JOBS 2 CACHE STRING "Jobs of SDL2's own build")
if(NOT EXISTS "${SDL2_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "SDL2_SOURCE (${SDL2_SOURCE}) holds no SDL2 source")
endif()

set(SDL2_PREFIX ${SDL2_FOLDER}/prefix)
set(SDL2_DLL ${SDL2_PREFIX}/bin/SDL2.dll)
set(SDL2_IMPORT_LIBRARY ${SDL2_PREFIX}/lib/libSDL2.dll.a)
# Only what the games use: video with Direct3D, sound, events and timers. Leaving out joysticks,
# haptics, sensors and the OpenGL and Vulkan back ends halves the build. Ninja: each of the some
# 180 test programs of the configuration is a small build of its own, which Ninja starts in little
# more than half the time make takes.
ExternalProject_Add(sdl2_build
  SOURCE_DIR ${SDL2_SOURCE}
  BINARY_DIR ${SDL2_FOLDER}/build
  INSTALL_DIR ${SDL2_PREFIX}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF
    -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_D3D=ON
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> -j ${SDL2_JOBS}
  BUILD_BYPRODUCTS ${SDL2_DLL} ${SDL2_IMPORT_LIBRARY}
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

# The target SDL2's own CMake files would give, named before SDL2 is there: what includes or
# links it waits for sdl2_build.
file(MAKE_DIRECTORY ${SDL2_PREFIX}/include/SDL2)
add_library(SDL2::SDL2 SHARED IMPORTED GLOBAL)
set_target_properties(SDL2::SDL2 PROPERTIES
  IMPORTED_LOCATION ${SDL2_DLL}
  IMPORTED_IMPLIB ${SDL2_IMPORT_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES "${SDL2_PREFIX}/include;${SDL2_PREFIX}/include/SDL2")
add_dependencies(SDL2::SDL2 sdl2_build)
