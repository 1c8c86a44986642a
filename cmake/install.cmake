# Install rules: the three programs, their man pages, the systemd units and the example
# settings of the service. `cmake --install BUILD --prefix P` installs into P; the Debian
# package (cmake/package.cmake) installs the same with the prefix /usr.
include(GNUInstallDirs)

install(TARGETS vpublisher vpub-dataset zuzavizar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The converter's PDF reader and its recogniser (the text layer of scanned pages), modules it
# loads from its own folder or ../libexec/vpublisher.
install(TARGETS zuzavizar_pdf LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vpublisher)
if(TARGET zuzavizar_ocr)
    install(TARGETS zuzavizar_ocr LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vpublisher)
endif()
# The helper that keeps an office instance running: the publisher looks for it in
# ../libexec/vpublisher from its own folder.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/src/export/office_print_helper.py
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vpublisher RENAME vpub-office-print)

# Manual pages, the changelog and the copyright file go in compressed with gzip -9n, as
# Debian keeps them (-n: no name or time stamp, so the same source gives the same files).
set(VPUB_PACKAGE_CONTACT "Vantix Publisher maintainers <vpublisher@localhost>"
    CACHE STRING "Maintainer of the Debian package and of its changelog: Name <address>")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
               ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
set(vpub_gzipped)
foreach(source IN ITEMS man/vpublisher.1 man/vpub-dataset.1 man/zuzavizar.1 changelog)
    if(source STREQUAL "changelog")
        set(input ${PROJECT_BINARY_DIR}/packaging/changelog)
    else()
        set(input ${PROJECT_SOURCE_DIR}/packaging/${source})
    endif()
    get_filename_component(name ${source} NAME)
    set(output ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(OUTPUT ${output}
                       COMMAND gzip -9n -c ${input} > ${output}
                       DEPENDS ${input} VERBATIM)
    list(APPEND vpub_gzipped ${output})
endforeach()
add_custom_target(vpub_packaging_files ALL DEPENDS ${vpub_gzipped})

install(FILES
    ${PROJECT_BINARY_DIR}/packaging/vpublisher.1.gz
    ${PROJECT_BINARY_DIR}/packaging/vpub-dataset.1.gz
    ${PROJECT_BINARY_DIR}/packaging/zuzavizar.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz
              ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vpublisher)

# With the prefix /usr: /usr/lib/systemd/system, where systemd looks for units of packages.
install(FILES
    ${PROJECT_SOURCE_DIR}/packaging/systemd/vpublisher.service
    ${PROJECT_SOURCE_DIR}/packaging/systemd/vpublisher.timer
    DESTINATION lib/systemd/system)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/vpublisher.default
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples RENAME vpublisher)

# The service's settings file: /etc/default/vpublisher when the prefix is /usr (the package),
# else PREFIX/etc/default/vpublisher. Decided when installing, since --prefix may change it.
set(vpub_default_file ${PROJECT_SOURCE_DIR}/packaging/vpublisher.default)
install(CODE "set(vpub_default_file \"${vpub_default_file}\")")
install(CODE [[
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
        set(vpub_sysconfdir "/etc")
    else()
        set(vpub_sysconfdir "${CMAKE_INSTALL_PREFIX}/etc")
    endif()
    file(INSTALL "${vpub_default_file}" DESTINATION "${vpub_sysconfdir}/default"
         RENAME vpublisher)
]])
