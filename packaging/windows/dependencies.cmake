# The libraries of the Windows build, cross-built by scripts/windows-build
# into DEDE2NUVOK_WINDOWS_DEPENDENCIES. The header-only ones get a package
# file of their own here, so that the folders' find_package calls work as on
# Linux.
set(prefix ${DEDE2NUVOK_WINDOWS_DEPENDENCIES})
set(config_folder ${CMAKE_BINARY_DIR}/windows-packages)
foreach(package Boost tomlplusplus CLI11)
  file(MAKE_DIRECTORY ${config_folder}/${package})
  set(${package}_DIR ${config_folder}/${package} CACHE PATH "" FORCE)
endforeach()
file(WRITE ${config_folder}/Boost/BoostConfig.cmake "
if(NOT TARGET Boost::regex)
  add_library(Boost::regex INTERFACE IMPORTED)
  set_target_properties(Boost::regex PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include)
endif()
set(Boost_regex_FOUND TRUE)
set(Boost_VERSION 1.81.0)
")
file(WRITE ${config_folder}/tomlplusplus/tomlplusplusConfig.cmake "
if(NOT TARGET tomlplusplus::tomlplusplus)
  add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
  set_target_properties(tomlplusplus::tomlplusplus PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include)
endif()
")
file(WRITE ${config_folder}/CLI11/CLI11Config.cmake "
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include)
endif()
")
find_package(PkgConfig REQUIRED)
pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET libmariadb)
find_package(SQLite3 REQUIRED)
find_package(Boost CONFIG REQUIRED)
# One program that carries its own runtime: no MinGW DLLs beside it.
add_link_options(-static)
# 64-bit file sizes and offsets, as on Linux.
add_compile_definitions(_FILE_OFFSET_BITS=64)
