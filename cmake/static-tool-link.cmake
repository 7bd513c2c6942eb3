# How a command-line tool that starts once per use (velk-speller, run by an
# editor for each buffer or by a script for each word) is linked.
#
# A process linked the ordinary way loads 18 shared objects before main:
# libvelktrell, and through libarchive a chain of compression libraries,
# libxml2 and ICU, whose symbol tables the dynamic loader searches for every
# relocation. That costs more than loading a speller archive. A tool marked
# with velk_link_tool_statically() links instead the library's static
# archive and, where Debian ships them, the static archives of libarchive,
# its compressors, libxml2 and ICU, so that the loader maps only the C and
# C++ runtimes, tinyxml2 (which has no static archive) and nettle. Nothing
# changes for the library itself, the bindings or the tests, which keep the
# shared objects.
#
# The choice travels through the static libraries the tools share: their
# link interfaces use VELK_CORE_LINK, VELK_ARCHIVE_LINK and velk_icu_link()
# below, which pick the static set for a consumer whose VELK_STATIC_DEPS
# property is true and the shared targets for every other.

option(VELK_STATIC_TOOL_DEPS
       "Link velk-speller and velk-lookup against the static library and static libarchive, libxml2 and ICU where available"
       ON)

# The static archives, in the order of the dependency chain; then the
# libraries linked statically where their archive is installed (an older
# system may lack it), and the ones always linked shared: nettle and acl
# are under the LGPL, which asks that a program linking them statically
# ship its objects for relinking. The install script installs every
# development package.
set(VELK_STATIC_DEP_NAMES archive lzma bz2 z xml2 icui18n icuuc icudata)
set(VELK_STATIC_IF_FOUND_DEP_NAMES zstd lz4)
set(VELK_SHARED_DEP_NAMES nettle acl)

# Appends the first of the file names in ARGN that is found to `list_var`,
# or gives up the static set when there is none.
macro(velk_find_tool_dep list_var name)
  find_library(VELK_DEP_${name} NAMES ${ARGN})
  if(VELK_DEP_${name})
    list(APPEND ${list_var} ${VELK_DEP_${name}})
  else()
    message(STATUS "velk-speller, velk-lookup: no lib${name}; linking the shared libraries")
    set(VELK_STATIC_DEPS_FOUND OFF)
  endif()
endmacro()

set(VELK_STATIC_DEPS_FOUND OFF)
if(VELK_STATIC_TOOL_DEPS)
  set(VELK_STATIC_DEPS_FOUND ON)
  set(velk_static_archives)
  foreach(name ${VELK_STATIC_DEP_NAMES})
    velk_find_tool_dep(velk_static_archives ${name} lib${name}.a)
  endforeach()
  # The shared libraries by their development link or, when none is
  # installed, by their soname.
  set(velk_shared_remnants)
  foreach(name ${VELK_STATIC_IF_FOUND_DEP_NAMES})
    velk_find_tool_dep(velk_shared_remnants ${name}
                       lib${name}.a lib${name}.so lib${name}.so.1)
  endforeach()
  foreach(name ${VELK_SHARED_DEP_NAMES})
    velk_find_tool_dep(velk_shared_remnants ${name}
                       lib${name}.so lib${name}.so.1 lib${name}.so.8)
  endforeach()
endif()

if(VELK_STATIC_DEPS_FOUND)
  find_package(Threads REQUIRED)
  add_library(velk_static_deps INTERFACE)
  target_include_directories(velk_static_deps INTERFACE
    ${LibArchive_INCLUDE_DIRS})
  # One group: libxml2 refers to ICU and lzma, libarchive to all of them.
  target_link_libraries(velk_static_deps INTERFACE
    -Wl,--start-group ${velk_static_archives} -Wl,--end-group
    ${velk_shared_remnants} Threads::Threads ${CMAKE_DL_LIBS} m)

  # The library's objects once more, over the static set.
  add_library(velktrell_tool_static STATIC $<TARGET_OBJECTS:velktrell_objects>)
  target_include_directories(velktrell_tool_static PUBLIC
    ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(velktrell_tool_static PUBLIC
    velk_static_deps PkgConfig::TINYXML2)

  set(velk_static "$<BOOL:$<TARGET_PROPERTY:VELK_STATIC_DEPS>>")
  set(VELK_CORE_LINK "$<IF:${velk_static},velktrell_tool_static,velktrell>")
  set(VELK_ARCHIVE_LINK
      "$<IF:${velk_static},velk_static_deps,LibArchive::LibArchive>")
else()
  set(VELK_CORE_LINK velktrell)
  set(VELK_ARCHIVE_LINK LibArchive::LibArchive)
endif()

# The static set brings ICU's and libxml2's tables of pointers into the
# program, about 8,800 relative relocations: packed (DT_RELR), their table
# takes 2 KB instead of 210 KB that every start would read.
if(VELK_STATIC_DEPS_FOUND)
  include(CheckCXXSourceRuns)
  set(CMAKE_REQUIRED_LINK_OPTIONS -Wl,-z,pack-relative-relocs)
  check_cxx_source_runs("int main() { return 0; }" VELK_HAVE_PACKED_RELOCS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
endif()

# Links `target` (an executable) against the static set when it was found.
# Such a program needs no shared library of the build tree, so it gets no
# build-tree RUNPATH either: the loader would try each of its entries (and
# the empty one CMake pads it with, which means the current directory) for
# every library before the system's own directories. A shared library that
# the objects taken from the archives do not call (acl, for one) is not
# loaded, whatever the compiler's default.
function(velk_link_tool_statically target)
  if(VELK_STATIC_DEPS_FOUND)
    set_target_properties(${target} PROPERTIES VELK_STATIC_DEPS ON
                                               SKIP_BUILD_RPATH ON)
    target_link_options(${target} PRIVATE -Wl,--as-needed)
    if(VELK_HAVE_PACKED_RELOCS)
      target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
    endif()
  endif()
endfunction()

# The generator expression that links `icu_target` (an ICU target found by
# pkg-config) for the shared set and the static ICU for the static one.
function(velk_icu_link out icu_target)
  if(VELK_STATIC_DEPS_FOUND)
    set(${out}
        "$<IF:$<BOOL:$<TARGET_PROPERTY:VELK_STATIC_DEPS>>,velk_static_deps,${icu_target}>"
        PARENT_SCOPE)
  else()
    set(${out} ${icu_target} PARENT_SCOPE)
  endif()
endfunction()
