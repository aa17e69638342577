# Read by CPack for each package it makes (CPACK_PROJECT_CONFIG_FILE):
# every package holds what is installed without a component of its own;
# the Debian package also holds the component "debian", its changelog.
# CPACK_INSTALL_CMAKE_PROJECTS is the build folder, the project, the
# component to install, and the folder within the package.
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build_folder)
list(GET CPACK_INSTALL_CMAKE_PROJECTS 1 project)
set(CPACK_INSTALL_CMAKE_PROJECTS "${build_folder};${project};Unspecified;/")
if(CPACK_GENERATOR STREQUAL "DEB")
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${build_folder};${project};debian;/")
endif()
