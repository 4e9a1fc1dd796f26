# What every package of the program says of it.
set(CPACK_PACKAGE_NAME taldrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Taldrin")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list and tree of recollections for reviewing one's past")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Taldrin helps to prepare the list used in recapitulation (in Russian:\n"
  "пересмотр), the practice of reviewing one's own past in reverse order. The\n"
  "user first builds a list of the spheres of their life, newest first, then\n"
  "grows each sphere into a tree of people, places and events, saved as a\n"
  "plain text outline file (.rep). The interface is Russian.")
