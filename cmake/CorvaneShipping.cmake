# What ships: a target that goes into the installed program (the two
# executables and every library whose code they carry or load) says so where
# it is defined, right after its add_library or add_executable:
#
#   corvane_ship(corvane_sync)
#
# A shipped target's own sources build at -O2 (with CORVANE_OPTIMIZE; the test
# folder keeps -O0 everywhere) and with NDEBUG in a Release build, as the
# program is meant to run; tests and tools stay at the cheaper -O1 without
# NDEBUG. The Qt resource objects of a shipped target follow it
# (corvane_check_shipping, at the end of the top CMakeLists.txt).
function(corvane_ship target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "corvane_ship: no target ${target}")
  endif()
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    message(FATAL_ERROR "corvane_ship: ${target} is an alias; name ${aliased}")
  endif()
  set_property(TARGET ${target} PROPERTY CORVANE_SHIPPED ON)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  if(CORVANE_OPTIMIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O2>)
  endif()
  target_compile_definitions(${target} PRIVATE $<$<CONFIG:Release>:NDEBUG>)
endfunction()

# Call once, after every target is defined. The object libraries
# qt_add_resources and qt_add_translations make for a target
# (<target>_resources_<n>) ship with it. Every library of the tree that a
# shipped target links or loads must ship too: a new one that does not say
# so stops the configure instead of building at the test settings.
function(corvane_check_shipping)
  corvane_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    if(target MATCHES "^(.+)_resources_[0-9]+$" AND TARGET ${CMAKE_MATCH_1})
      get_target_property(shipped ${CMAKE_MATCH_1} CORVANE_SHIPPED)
      if(shipped)
        corvane_ship(${target})
      endif()
    endif()
  endforeach()
  set(missing "")
  foreach(target IN LISTS targets)
    get_target_property(shipped ${target} CORVANE_SHIPPED)
    if(NOT shipped)
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(loaded ${target} MANUALLY_ADDED_DEPENDENCIES)
    foreach(dep IN LISTS links loaded)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" dep "${dep}")
      if(NOT dep OR dep MATCHES "\\$<" OR NOT TARGET ${dep})
        continue()
      endif()
      get_target_property(imported ${dep} IMPORTED)
      get_target_property(type ${dep} TYPE)
      if(imported OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(dep_shipped ${dep} CORVANE_SHIPPED)
      if(NOT dep_shipped)
        list(APPEND missing "${dep} (used by ${target})")
      endif()
    endforeach()
  endforeach()
  if(missing)
    list(REMOVE_DUPLICATES missing)
    list(JOIN missing "\n  " listed)
    message(FATAL_ERROR "These libraries go into the program but do not declare it with corvane_ship():\n  ${listed}")
  endif()
endfunction()
