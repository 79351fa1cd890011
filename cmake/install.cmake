# The library and its header, with a CMake package and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/kovrenc)
install(TARGETS kovrenc EXPORT kovrenc INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/kovrenc TYPE INCLUDE)
install(EXPORT kovrenc NAMESPACE kovrenc:: FILE kovrenc-config.cmake DESTINATION ${package_dir})
write_basic_package_version_file(kovrenc-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kovrenc-config-version.cmake DESTINATION ${package_dir})

# The pkg-config file finds the prefix from its own place, so `cmake --install --prefix` works.
cmake_path(RELATIVE_PATH CMAKE_INSTALL_PREFIX BASE_DIRECTORY ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
           OUTPUT_VARIABLE prefix_from_pkgconfig)
configure_file(cmake/kovrenc.pc.in kovrenc.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kovrenc.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
