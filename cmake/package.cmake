# The Debian package: `cpack -G DEB` in a build folder (tools/build-package does it) makes
# skyward-guard_<version>_<arch>.deb of what `cmake --install` puts under /usr.
set(SG_PACKAGE_MAINTAINER
  "skyward-guard maintainers <maintainers@users.noreply.c-seed-f9070930.example>" CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skyward-guard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SG_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "missile-defence arcade game of the early colour-graphics PC")
set(CPACK_PACKAGE_DESCRIPTION
  "Six cities stand along the bottom of the screen and the enemy fires twelve
missiles at them, one of which splits into four warheads. Steer the sight
with the arrow keys and launch interceptors whose blasts destroy the missiles
inside their reach; smaller warheads are harder to hit with and score more.
.
The text screen, four-colour graphics, speaker tones and keyboard of the
original machine are rebuilt faithfully. Besides the window, the game runs
headless from scripts, and records and replays games exactly.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories 0755 whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the binary really links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
