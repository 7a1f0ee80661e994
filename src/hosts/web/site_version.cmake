# Writes the site's service worker (SITE/sw.js) from its template (TEMPLATE)
# with the site's files and their version: the first 16 hex digits of the
# SHA-256 of each file's name and SHA-256, in the order of the names, so
# that any change to the site is a new version.
#   cmake -DSITE=... -DTEMPLATE=... -P site_version.cmake
file(GLOB names RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM names sw.js)
list(SORT names)
set(digests "")
set(quoted "")
foreach(name IN LISTS names)
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  list(APPEND quoted "'${name}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 version)
list(JOIN quoted ", " files)
file(READ ${TEMPLATE} text)
string(REPLACE "@SNRL_SITE_VERSION@" "${version}" text "${text}")
string(REPLACE "@SNRL_SITE_FILES@" "${files}" text "${text}")
file(WRITE ${SITE}/sw.js "${text}")
