# Unity batches whose #include lines are relative paths.
#
# CMake 3.25 writes its unity files (UNITY_BUILD) with each source's absolute
# path. The path of the clone then is part of every batch: ccache sees other
# file contents in another clone and misses (direct mode), and __FILE__ in
# the batched sources (GoogleTest's assertions, Q_ASSERT) expands to the
# absolute path, so the preprocessed text differs too. A second clone of the
# tree compiled most batches again.
#
# corvane_relative_unity_batches() makes the same batches as CMake would (the
# same sources in the same order, UNITY_BUILD_BATCH_SIZE per target, the same
# exclusions) but writes them itself, including each source by its path
# relative to the batch file. With CCACHE_BASEDIR at the source root the
# compiler is handed relative paths only, so a batch is the same text in
# every clone and hits. The batched sources are marked HEADER_FILE_ONLY for
# their target (they stay listed, so AUTOMOC still scans them) and the
# target's own UNITY_BUILD is turned off. Call it once, after every target
# is defined (the end of the top CMakeLists.txt).

# Sets <out> to every target defined in <dir> and the folders below it.
function(corvane_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    corvane_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Sets <out> to the absolute paths of the target's C++ sources and
# <out>_batched to those CMake would put into unity batches.
function(_corvane_unity_sources target out)
  get_target_property(src_dir ${target} SOURCE_DIR)
  get_target_property(bin_dir ${target} BINARY_DIR)
  get_target_property(sources ${target} SOURCES)
  set(all "")
  set(batched "")
  if(NOT sources)
    set(sources "")
  endif()
  foreach(source IN LISTS sources)
    # Generator expressions ($<TARGET_OBJECTS:...>) are no sources to batch.
    if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(cpp|cxx|cc|C|c\\+\\+)$")
      continue()
    endif()
    if(IS_ABSOLUTE "${source}")
      set(path "${source}")
    elseif(EXISTS "${src_dir}/${source}" OR NOT EXISTS "${bin_dir}/${source}")
      set(path "${src_dir}/${source}")
    else()
      set(path "${bin_dir}/${source}")
    endif()
    cmake_path(NORMAL_PATH path)
    if(path IN_LIST all)
      continue()
    endif()
    list(APPEND all "${path}")
    # The sources CMake itself leaves out of unity batches.
    set(keep ON)
    foreach(flag SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY)
      get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${flag})
      if(value)
        set(keep OFF)
      endif()
    endforeach()
    foreach(prop COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${prop})
      if(NOT value STREQUAL "NOTFOUND")
        set(keep OFF)
      endif()
    endforeach()
    get_source_file_property(language "${path}" TARGET_DIRECTORY ${target} LANGUAGE)
    if(language AND NOT language STREQUAL "CXX")
      set(keep OFF)
    endif()
    if(keep)
      list(APPEND batched "${path}")
    endif()
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
  set(${out}_batched ${batched} PARENT_SCOPE)
endfunction()

function(corvane_relative_unity_batches)
  corvane_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(unity_targets "")
  set(batched_keys "")
  set(plain_keys "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(src_dir ${target} SOURCE_DIR)
    _corvane_unity_sources(${target} sources)
    get_target_property(unity ${target} UNITY_BUILD)
    if(unity)
      get_target_property(mode ${target} UNITY_BUILD_MODE)
      if(mode AND NOT mode STREQUAL "BATCH")
        message(FATAL_ERROR "${target}: UNITY_BUILD_MODE ${mode} is not supported by corvane_relative_unity_batches")
      endif()
      list(APPEND unity_targets ${target})
      set(batched_${target} ${sources_batched})
      foreach(path IN LISTS sources_batched)
        list(APPEND batched_keys "${src_dir}|${path}")
      endforeach()
    else()
      set(sources_batched "")
    endif()
    foreach(path IN LISTS sources)
      if(NOT path IN_LIST sources_batched)
        list(APPEND plain_keys "${src_dir}|${path}")
      endif()
    endforeach()
  endforeach()
  # HEADER_FILE_ONLY is a property of the source in the target's folder, so a
  # source batched by one target must not be compiled on its own by another
  # target of the same folder.
  foreach(key IN LISTS plain_keys)
    if(key IN_LIST batched_keys)
      message(FATAL_ERROR "${key}: batched by one target and compiled alone by another in the same folder; "
        "give it SKIP_UNITY_BUILD_INCLUSION")
    endif()
  endforeach()

  foreach(target IN LISTS unity_targets)
    get_target_property(bin_dir ${target} BINARY_DIR)
    get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
    if(NOT size)
      set(size 0)
    endif()
    set(unity_dir "${bin_dir}/${target}_unity")
    set(unity_files "")
    set(index 0)
    set(count 0)
    set(content "")
    set(batch_sources ${batched_${target}})
    list(LENGTH batch_sources total)
    set(seen 0)
    foreach(path IN LISTS batch_sources)
      file(RELATIVE_PATH relative "${unity_dir}" "${path}")
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR count "${count} + 1")
      math(EXPR seen "${seen} + 1")
      if((size GREATER 0 AND count EQUAL size) OR seen EQUAL total)
        set(file "${unity_dir}/unity_${index}_cxx.cxx")
        set(text "/* generated by cmake/CorvaneUnity.cmake */\n${content}")
        # Rewritten only when it changes, so a new configure rebuilds nothing.
        set(old "")
        if(EXISTS "${file}")
          file(READ "${file}" old)
        endif()
        if(NOT old STREQUAL text)
          file(WRITE "${file}" "${text}")
        endif()
        list(APPEND unity_files "${file}")
        math(EXPR index "${index} + 1")
        set(count 0)
        set(content "")
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    if(unity_files)
      set_source_files_properties(${batch_sources} TARGET_DIRECTORY ${target}
        PROPERTIES HEADER_FILE_ONLY ON)
      set_source_files_properties(${unity_files} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_AUTOGEN ON)
      target_sources(${target} PRIVATE ${unity_files})
    endif()
  endforeach()
endfunction()
