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
# The page, its touch controls, the offline worker and the install manifest
# beside the game, with the build's key written in and compressed copies;
# deferred to the end of the file, where the game target exists.
find_program(GAME_PYTHON3 python3 REQUIRED)
function(web_package)
  set(page index.html touch.js sw.js manifest.webmanifest icon_192.png package.py)
  list(TRANSFORM page PREPEND ${CMAKE_SOURCE_DIR}/web/)
  add_custom_command(TARGET game POST_BUILD
    COMMAND ${GAME_PYTHON3} ${CMAKE_SOURCE_DIR}/web/package.py ${CMAKE_SOURCE_DIR}/web ${CMAKE_BINARY_DIR}
    COMMENT "Packaging the web page")
  # A change to the page alone relinks the game, which packages again.
  set_property(TARGET game APPEND PROPERTY LINK_DEPENDS ${page})
endfunction()
cmake_language(DEFER CALL web_package)
