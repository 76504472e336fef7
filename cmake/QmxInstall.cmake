# Installs headers, the library, a CMake package (find_package(QmxBasePack)
# gives qmx::basepack) and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS qmxbasepack EXPORT QmxBasePackTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/qmx/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qmx
  FILES_MATCHING PATTERN "*.h"
  PATTERN "internal" EXCLUDE
  PATTERN "testing" EXCLUDE)

install(EXPORT QmxBasePackTargets
  NAMESPACE qmx::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/QmxBasePack)

# The system libraries go into the CMake package (which recreates their
# imported targets for a static library) and into the .pc file: for a shared
# library they matter only to static linking (Requires.private), a static
# library needs them in every link (Requires).
if(BUILD_SHARED_LIBS)
  set(QMX_STATIC_LIBRARY OFF)
  list(JOIN QMX_PKG_CONFIG_DEPS " " QMX_PC_REQUIRES_PRIVATE)
  set(QMX_PC_REQUIRES "")
else()
  set(QMX_STATIC_LIBRARY ON)
  list(JOIN QMX_PKG_CONFIG_DEPS " " QMX_PC_REQUIRES)
  set(QMX_PC_REQUIRES_PRIVATE "")
endif()

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QmxBasePackConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QmxBasePackConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/QmxBasePack)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QmxBasePackConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/QmxBasePackConfig.cmake
  ${PROJECT_BINARY_DIR}/QmxBasePackConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/QmxBasePack)

# The .pc file finds the prefix relative to itself, so an installation can be
# moved (or installed with --prefix) and still be found.
file(RELATIVE_PATH QMX_PC_TO_PREFIX "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/$" "" QMX_PC_TO_PREFIX "${QMX_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/qmxbasepack.pc.in
  ${PROJECT_BINARY_DIR}/qmxbasepack.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qmxbasepack.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(QMX_BUILD_TOOLS)
  install(TARGETS qmx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
