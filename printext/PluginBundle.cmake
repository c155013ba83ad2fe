# add_plugin_bundle(<target>
#   BUNDLE_NAME <name>             builds <current binary dir>/<name>.plugin/
#   FACTORY <class>                the factory class named in Info.json
#   IDENTIFIER <reverse-dns name>
#   [DEVELOPMENT_REGION <lang>]    default "en"
#   [RESOURCE_DIR <dir>]           its contents become <name>.plugin/Resources/
#   [INSTALL_DESTINATION <dir>]    cmake --install puts <name>.plugin/ there
#   SOURCES <files...>)
#
# Makes <target> a MODULE library <name>.plugin/<name>.so linked against the
# extension interface and the control layer that exports only the entry
# point (see PluginExports.map), writes <name>.plugin/Info.json,
# and copies the resources whenever they change. The target's property
# PLUGIN_BUNDLE_DIR holds the bundle folder (tests pass it to the host).
# Without INSTALL_DESTINATION the bundle is not installed (test plug-ins).
function(add_plugin_bundle target)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "BUNDLE_NAME;FACTORY;IDENTIFIER;DEVELOPMENT_REGION;RESOURCE_DIR;INSTALL_DESTINATION" "SOURCES")
  foreach(required BUNDLE_NAME FACTORY IDENTIFIER SOURCES)
    if(NOT arg_${required})
      message(FATAL_ERROR "add_plugin_bundle(${target}): ${required} is required")
    endif()
  endforeach()
  if(NOT arg_DEVELOPMENT_REGION)
    set(arg_DEVELOPMENT_REGION en)
  endif()

  set(exports_map "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PluginExports.map")
  set(bundle_dir "${CMAKE_CURRENT_BINARY_DIR}/${arg_BUNDLE_NAME}.plugin")
  add_library(${target} MODULE ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE qx_printext qx_controls qx_bundle)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${exports_map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${exports_map}")
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME "${arg_BUNDLE_NAME}"
    LIBRARY_OUTPUT_DIRECTORY "${bundle_dir}"
    PLUGIN_BUNDLE_DIR "${bundle_dir}")

  file(GENERATE OUTPUT "${bundle_dir}/Info.json" CONTENT "{
  \"identifier\": \"${arg_IDENTIFIER}\",
  \"executable\": \"${arg_BUNDLE_NAME}.so\",
  \"factory\": \"${arg_FACTORY}\",
  \"developmentRegion\": \"${arg_DEVELOPMENT_REGION}\"
}
")

  if(arg_RESOURCE_DIR)
    get_filename_component(resource_dir "${arg_RESOURCE_DIR}" ABSOLUTE)
    file(GLOB_RECURSE resources CONFIGURE_DEPENDS RELATIVE "${resource_dir}" "${resource_dir}/*")
    set(copied "")
    foreach(resource IN LISTS resources)
      set(destination "${bundle_dir}/Resources/${resource}")
      add_custom_command(OUTPUT "${destination}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${resource_dir}/${resource}" "${destination}"
        DEPENDS "${resource_dir}/${resource}"
        COMMENT "Bundle resource ${arg_BUNDLE_NAME}.plugin/Resources/${resource}")
      list(APPEND copied "${destination}")
    endforeach()
    add_custom_target(${target}_resources DEPENDS ${copied})
    add_dependencies(${target} ${target}_resources)
  endif()

  if(arg_INSTALL_DESTINATION)
    set(installed "${arg_INSTALL_DESTINATION}/${arg_BUNDLE_NAME}.plugin")
    install(TARGETS ${target} LIBRARY DESTINATION "${installed}")
    install(FILES "${bundle_dir}/Info.json" DESTINATION "${installed}")
    if(arg_RESOURCE_DIR)
      install(DIRECTORY "${resource_dir}/" DESTINATION "${installed}/Resources")
    endif()
  endif()
endfunction()
