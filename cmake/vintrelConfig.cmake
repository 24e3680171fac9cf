# Package config of the installed workbench: find_package(vintrel) gives the imported target
# vintrel::vintrel, the static library with its headers. The headers include one another by
# module name (time.h, error.h, ...), so they are searched with -iquote and never shadow system
# headers. The library sort's object is linked into every executable beside the archive, so
# that it replaces the platform's qsort there as it does in the programs.
get_filename_component(_vintrel_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET vintrel::vintrel)
  add_library(vintrel::vintrel STATIC IMPORTED)
  file(GLOB _vintrel_sort_objects "${_vintrel_prefix}/lib/vintrel/*.o")
  set_target_properties(vintrel::vintrel PROPERTIES
    IMPORTED_LOCATION "${_vintrel_prefix}/lib/libvintrel.a"
    IMPORTED_LINK_INTERFACE_LANGUAGES CXX
    INTERFACE_COMPILE_FEATURES cxx_std_20
    INTERFACE_COMPILE_OPTIONS "SHELL:-iquote ${_vintrel_prefix}/include/vintrel"
    INTERFACE_LINK_LIBRARIES "${_vintrel_sort_objects};m")
  unset(_vintrel_sort_objects)
endif()
set(vintrel_INCLUDE_DIR "${_vintrel_prefix}/include/vintrel")
unset(_vintrel_prefix)
