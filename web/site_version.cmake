# Writes SITE/sw.js from the service worker SOURCE with the build's version: a digest of
# every other file the site serves, so any change to any of them makes a new version.
#   cmake -DSOURCE=web/sw.js -DSITE=build-web/site -P web/site_version.cmake
file(GLOB files "${SITE}/*")
list(FILTER files EXCLUDE REGEX "/sw\\.js$")
list(SORT files)
set(digests "")
foreach(file IN LISTS files)
  file(SHA256 "${file}" digest)
  get_filename_component(name "${file}" NAME)
  string(APPEND digests "${name} ${digest}\n")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 ZELQ_SITE_VERSION)
configure_file("${SOURCE}" "${SITE}/sw.js" @ONLY)
