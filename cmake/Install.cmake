# Install rules and the Debian package, in one place: the programs, their desktop entries, theme
# icons, AppStream metainfo and man pages. Included last from the top-level CMakeLists so every
# program target exists. Sources of the data files are in data/.
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(RK_SCREENSHOT_BASE "https://www.reelkeep.example/screenshots/" CACHE STRING
    "Address the AppStream screenshots (the PNG files of docs/) are published under")

set(rk_data ${PROJECT_SOURCE_DIR}/data)
set(rk_out ${PROJECT_BINARY_DIR}/data)
set(rk_apps org.reelkeep.Reelkeep org.reelkeep.RKPlayer)
set(rk_icon_org.reelkeep.Reelkeep ${PROJECT_SOURCE_DIR}/resources/shell/icon.svg)
set(rk_icon_org.reelkeep.RKPlayer ${PROJECT_SOURCE_DIR}/resources/player/rkplayer.svg)

# The programs, and the resolver service when it is part of the tree.
set(rk_programs reelkeep rkplayer reelkeep-csetup)
set(RK_RESOLVER_PROVIDES "")
if(TARGET reelkeep-resolver)
  list(APPEND rk_programs reelkeep-resolver)
  set(RK_RESOLVER_PROVIDES "\n    <binary>reelkeep-resolver</binary>")
endif()
foreach(program IN LISTS rk_programs)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# The browser module, where reelkeep looks for it: ../lib/reelkeep beside bin/.
if(TARGET reelkeep-browser)
  install(TARGETS reelkeep-browser LIBRARY DESTINATION lib/reelkeep)
endif()

# The resolver service's systemd units (not enabled by installing them) and an example of the
# options file they read. The units name the program by the path the package installs it at.
set(RK_SYSTEMD_BINDIR /usr/bin CACHE STRING "Folder the systemd units start reelkeep-resolver from")
if(TARGET reelkeep-resolver)
  foreach(unit reelkeep-resolver.service reelkeep-resolver-update.service)
    configure_file(${rk_data}/systemd/${unit}.in ${rk_out}/systemd/${unit} @ONLY)
    install(FILES ${rk_out}/systemd/${unit} DESTINATION lib/systemd/system)
  endforeach()
  configure_file(${rk_data}/systemd/reelkeep-resolver-update.timer
                 ${rk_out}/systemd/reelkeep-resolver-update.timer COPYONLY)
  install(FILES ${rk_data}/systemd/reelkeep-resolver-update.timer DESTINATION lib/systemd/system)
  install(FILES ${rk_data}/systemd/reelkeep-resolver.default
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/reelkeep/examples)
endif()

# The video extractor project's release key, which the helper update checks its downloads
# against; the programs look for it in ../share/reelkeep beside bin/.
install(FILES ${rk_data}/yt-dlp-release-key.asc DESTINATION ${CMAKE_INSTALL_DATADIR}/reelkeep)

# Desktop entries, metainfo and icons: the SVG as drawn plus PNG renderings in the sizes panels,
# menus and software centres ask for.
find_program(RK_RSVG_CONVERT rsvg-convert)
if(NOT RK_RSVG_CONVERT)
  message(WARNING "rsvg-convert (librsvg2-bin) not found: only SVG icons are installed")
endif()
set(rk_generated)
foreach(app IN LISTS rk_apps)
  install(FILES ${rk_data}/${app}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${rk_data}/${app}.metainfo.xml.in ${rk_out}/${app}.metainfo.xml @ONLY)
  install(FILES ${rk_out}/${app}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${rk_icon_${app}} RENAME ${app}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  if(RK_RSVG_CONVERT)
    foreach(size 16 22 24 32 48 64 128 256)
      set(png ${rk_out}/icons/${size}/${app}.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${rk_out}/icons/${size}
        COMMAND ${RK_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${rk_icon_${app}}
        DEPENDS ${rk_icon_${app}} VERBATIM)
      list(APPEND rk_generated ${png})
      install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
  endif()
endforeach()

# Man pages, compressed the way Debian ships them.
set(RK_VERSION ${PROJECT_VERSION})
set(rk_man_pages reelkeep rkplayer reelkeep-csetup)
if(TARGET reelkeep-resolver)
  list(APPEND rk_man_pages reelkeep-resolver)
endif()
foreach(page IN LISTS rk_man_pages)
  configure_file(${rk_data}/man/${page}.1 ${rk_out}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${rk_out}/man/${page}.1.gz
    COMMAND gzip -9nf -k ${rk_out}/man/${page}.1
    DEPENDS ${rk_out}/man/${page}.1 VERBATIM)
  list(APPEND rk_generated ${rk_out}/man/${page}.1.gz)
  install(FILES ${rk_out}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(rk_install_data ALL DEPENDS ${rk_generated})

# The Debian package (scripts/package.sh). Shared-library dependencies come from dpkg-shlibdeps;
# the programs the suite starts and the plugins and data Qt loads at run time are named here
# (gpgv checks the signature of an extractor update; python3 runs the extractor's own copy and
# unpacks the JavaScript runtime's archive).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME reelkeep)
set(CPACK_PACKAGE_VENDOR "The Reelkeep developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video downloader, converter, ringtone maker and player")
# Lines of the long description stay under 80 columns in the control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Reelkeep saves videos from a video site, converts media files into fifteen"
  "common formats, trims, crops and merges videos and makes ringtones, all in"
  "one window with a shared preview player."
  "RKPlayer is a media player with a playlist that can become the default"
  "player for seventeen media file types. reelkeep-csetup installs two codec"
  "packs unattended.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Reelkeep developers <reelkeep@localhost>" CACHE STRING
    "Maintainer field of the Debian package")
# The licence and the package's history where Debian keeps them: a machine-readable copyright
# file and the changelog, compressed reproducibly, signed by the maintainer set above.
set(RK_MAINTAINER ${CPACK_DEBIAN_PACKAGE_MAINTAINER})
set(rk_doc ${CMAKE_INSTALL_DATADIR}/doc/reelkeep)
configure_file(${rk_data}/debian/changelog ${rk_out}/debian/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${rk_out}/debian/changelog.Debian.gz
  COMMAND gzip -9nf -k ${rk_out}/debian/changelog.Debian
  DEPENDS ${rk_out}/debian/changelog.Debian VERBATIM)
add_custom_target(rk_install_doc ALL DEPENDS ${rk_out}/debian/changelog.Debian.gz)
install(FILES ${rk_data}/debian/copyright ${rk_out}/debian/changelog.Debian.gz
        DESTINATION ${rk_doc})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libmpv2, libsdl2-2.0-0, libsecret-1-0, ffmpeg, libavcodec-extra, sox, libsox-fmt-all, mediainfo, flvmeta, yt-dlp, gpgv, \
python3, qt6-qpa-plugins, libqt6svg6, libqt6webenginewidgets6, libqt6webenginecore6-bin, \
libqt6webengine6-data, hicolor-icon-theme, xdg-utils")
# Titles in Chinese, Japanese and Korean need a font that has them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, fonts-noto-cjk | fonts-wqy-microhei")
include(CPack)
