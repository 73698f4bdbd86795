# Installing Korvel for programs built outside this tree: the headers under include/korvel, the
# two static libraries, a CMake package (find_package(Korvel CONFIG) gives Korvel::korvel) and a
# pkg-config file (korvel.pc). Both name the system libraries the static libraries need.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KORVEL_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/korvel)
set(KORVEL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Korvel)

foreach(target korvel_platform korvel)
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/source>
        $<INSTALL_INTERFACE:${KORVEL_INSTALL_INCLUDEDIR}>)
endforeach()
target_compile_features(korvel_platform PUBLIC cxx_std_20)

install(TARGETS korvel korvel_platform EXPORT KorvelTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The framework's headers and the platform interface they include; the backends' own headers
# stay inside the libraries.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/source/ DESTINATION ${KORVEL_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h"
        PATTERN "x11" EXCLUDE
        PATTERN "headless" EXCLUDE)
install(EXPORT KorvelTargets NAMESPACE Korvel:: DESTINATION ${KORVEL_INSTALL_CMAKEDIR})

if(TARGET PkgConfig::X11 AND KORVEL_X11_SOURCES)
    set(KORVEL_WITH_X11 ON)
    set(KORVEL_PC_X11 "x11 xext")
else()
    set(KORVEL_WITH_X11 OFF)
    set(KORVEL_PC_X11 "")
endif()
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/KorvelConfig.cmake.in
    ${CMAKE_BINARY_DIR}/KorvelConfig.cmake INSTALL_DESTINATION ${KORVEL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/KorvelConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/KorvelConfig.cmake ${CMAKE_BINARY_DIR}/KorvelConfigVersion.cmake
        DESTINATION ${KORVEL_INSTALL_CMAKEDIR})

# korvel.pc finds the prefix from its own place, so an installed tree can be moved.
file(RELATIVE_PATH KORVEL_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_SOURCE_DIR}/cmake/korvel.pc.in ${CMAKE_BINARY_DIR}/korvel.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/korvel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
