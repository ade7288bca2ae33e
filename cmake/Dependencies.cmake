# Every outside library, found once here and used by target name everywhere else.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
if(CASTNOVA_BENCH)
  find_package(benchmark REQUIRED)
endif()
find_package(nlohmann_json 3.10 REQUIRED)
# Libraries without a file of their own are credited by these names (about page, "开源代码许可").
set_property(TARGET nlohmann_json::nlohmann_json PROPERTY CASTNOVA_CREDITED_AS nlohmann_json)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)

# Standalone Asio is header-only.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(asio INTERFACE)
target_include_directories(asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(asio INTERFACE Threads::Threads)
set_property(TARGET asio PROPERTY CASTNOVA_CREDITED_AS asio)

pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
# A window composed on the CPU converts, scales and blends with libyuv: its bilinear scaling
# into 32-bit pixels and its premultiplied blending are twice as fast as pixman's (under Cairo)
# or swscale's (which has no pkg-config file in Debian).
find_path(LIBYUV_INCLUDE_DIR libyuv.h REQUIRED)
find_library(LIBYUV_LIBRARY yuv REQUIRED)
add_library(libyuv INTERFACE)
target_include_directories(libyuv SYSTEM INTERFACE ${LIBYUV_INCLUDE_DIR})
target_link_libraries(libyuv INTERFACE ${LIBYUV_LIBRARY})
pkg_check_modules(PANGO REQUIRED IMPORTED_TARGET pangocairo pangoft2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
find_library(GIF_LIBRARY gif REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The sound library under SDL's audio, for where its own messages go.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
# The window tests play another program of the desktop (one that owns the clipboard).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
# A window without a graphics card hands its pixels to the X server in shared memory (MIT-SHM).
pkg_check_modules(XEXT REQUIRED IMPORTED_TARGET xext x11)
# The window bench's own count of what the X server received.
pkg_check_modules(XDAMAGE REQUIRED IMPORTED_TARGET xdamage x11)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswscale libswresample)
# The capture devices' library is loaded by the kit when a device first opens (it brings in
# libavfilter and some fifty libraries more); only its headers are used at build time.
pkg_check_modules(AVDEVICE REQUIRED libavdevice)
add_library(avdevice_headers INTERFACE)
target_include_directories(avdevice_headers SYSTEM INTERFACE ${AVDEVICE_INCLUDE_DIRS})
set_property(TARGET avdevice_headers PROPERTY CASTNOVA_CREDITED_AS avdevice)
pkg_check_modules(X264 REQUIRED IMPORTED_TARGET x264)
pkg_check_modules(RTMP REQUIRED IMPORTED_TARGET librtmp)
