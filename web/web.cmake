# The web build, configured with emcmake (see web/build.sh): the same sources
# linked against emscripten's built-in SDL 1.2 API and its fixed-function GL
# over WebGL, data/ preloaded, next to the page web/index.html. Only the game
# is built: no tests, tools or benchmarks.
set(GAME_TESTS OFF CACHE BOOL "" FORCE)
set(GAME_BENCH OFF CACHE BOOL "" FORCE)
set(GAME_PLATFORM_HOST
  platform/web/Host.cpp platform/web/Gfx.cpp platform/web/BitmapDecode.cpp
  platform/web/DrawShot.cpp)
set(SDL_LIBRARY "")
set(SDL_INCLUDE_DIR "")

# GL is emscripten's emulation of the fixed-function pipeline.
add_library(OpenGL::GL INTERFACE IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_OPTIONS "-sLEGACY_GL_EMULATION=1")

# The frame loop never returns to the browser by itself: ASYNCIFY lets each
# pause hand the page back. stb decodes the bitmaps; IDBFS keeps the save file.
add_link_options(
  -sASYNCIFY=1
  -sSTB_IMAGE=1
  -sALLOW_MEMORY_GROWTH=1
  -lidbfs.js
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/data")
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
