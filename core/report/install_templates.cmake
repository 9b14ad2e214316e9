# Lays the default report templates into the program folder's report/ folder. A template
# already there is kept: it may have been changed in the report designer.
#   cmake -DSRC=<resources/report> -DDEST=<program folder>/report -P install_templates.cmake
file(MAKE_DIRECTORY "${DEST}")
file(GLOB templates "${SRC}/*.json")
foreach(t IN LISTS templates)
  get_filename_component(name "${t}" NAME)
  if(NOT EXISTS "${DEST}/${name}")
    file(COPY "${t}" DESTINATION "${DEST}")
  endif()
endforeach()
