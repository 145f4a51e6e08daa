# What `cmake --install` puts into a prefix: the libraries, both header sets,
# the tools, the CMake package `Ostrel` and the pkg-config files. Targets are
# named here only; a target this build does not define is left out.
include(CMakePackageConfigHelpers)

set(OSTREL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Ostrel)
set(OSTREL_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The exported targets and their names in the package (Ostrel::NAME), the
# same inside this tree as in an installed one: each target's folder defines
# the alias Ostrel::NAME beside it.
set(exported_targets)
foreach(target_and_name
    Ostrel_win64=Ostrel_win64  # the exported-record library
    ostrel=ostrel              # the C API for many controllers
    ostrel_core=core           # the control law, static, with its arithmetic flags
    ostrel_parameters=parameters  # parameter sets as TOML files, static
    Ostrel_discon=discon)      # the DISCON adapter
  string(REPLACE "=" ";" target_and_name ${target_and_name})
  list(GET target_and_name 0 target)
  list(GET target_and_name 1 name)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
    list(APPEND exported_targets ${target})
  endif()
endforeach()

install(TARGETS ${exported_targets} EXPORT OstrelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# Ostrel.h (the exported records and entry points) and include/ostrel/ (the
# C++ API, and the C API's ostrel.h where there is one).
install(FILES ${PROJECT_SOURCE_DIR}/include/Ostrel.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ostrel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.hpp" PATTERN "*.h")

# The tools. ostrel-sim finds its plot script in the data folder.
foreach(tool ostrel-sim ostrel-replay)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(TARGET ostrel-sim)
  install(FILES ${PROJECT_SOURCE_DIR}/hosts/sim/plot_sim.py DESTINATION ${OSTREL_INSTALL_DATADIR})
endif()
# The built-in parameter set as a file, a start for sets of one's own.
install(FILES ${PROJECT_SOURCE_DIR}/parameters/ostrel-builtin.toml DESTINATION ${OSTREL_INSTALL_DATADIR})

# The CMake package: find_package(Ostrel [VERSION] [COMPONENTS core ostrel ...]).
install(EXPORT OstrelTargets NAMESPACE Ostrel:: DESTINATION ${OSTREL_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/OstrelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/cmake/OstrelConfig.cmake
  INSTALL_DESTINATION ${OSTREL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/OstrelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cmake/OstrelConfig.cmake ${PROJECT_BINARY_DIR}/cmake/OstrelConfigVersion.cmake
  DESTINATION ${OSTREL_INSTALL_CMAKEDIR})

# pkg-config: Ostrel_win64.pc for the exported-record library, ostrel.pc for
# the C API. Their prefix is the one installed into (`cmake --install
# --prefix` included), so they are written at install time, from a file
# configured here that keeps @ostrel_pc_prefix@ for the install step.
function(ostrel_install_pkg_config target name description)
  if(NOT TARGET ${target})
    return()
  endif()
  set(ostrel_pc_prefix "@ostrel_pc_prefix@")
  foreach(folder LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${folder}}")
      set(ostrel_pc_${folder} "${CMAKE_INSTALL_${folder}}")
    else()
      set(ostrel_pc_${folder} "\${prefix}/${CMAKE_INSTALL_${folder}}")
    endif()
  endforeach()
  set(ostrel_pc_name ${name})
  set(ostrel_pc_description ${description})
  get_target_property(ostrel_pc_library ${target} OUTPUT_NAME)
  if(NOT ostrel_pc_library)
    set(ostrel_pc_library ${target})
  endif()
  set(staged ${PROJECT_BINARY_DIR}/cmake/${name}.pc.in)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pkg-config.pc.in ${staged} @ONLY)
  if(IS_ABSOLUTE "${OSTREL_INSTALL_PKGCONFIGDIR}")
    set(folder "${OSTREL_INSTALL_PKGCONFIGDIR}")
  else()
    set(folder "\${CMAKE_INSTALL_PREFIX}/${OSTREL_INSTALL_PKGCONFIGDIR}")
  endif()
  install(CODE "
    set(ostrel_pc_prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(ostrel_pc_file \"\$ENV{DESTDIR}${folder}/${name}.pc\")
    message(STATUS \"Installing: \${ostrel_pc_file}\")
    configure_file(\"${staged}\" \"\${ostrel_pc_file}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${ostrel_pc_file}\")")
endfunction()

ostrel_install_pkg_config(Ostrel_win64 Ostrel_win64
  "The wind-turbine control law, exported records and entry points")
ostrel_install_pkg_config(ostrel ostrel
  "The wind-turbine control law, many controllers per process")
