# The Debian package, made by CPack from the install rules in the build folder:
#   cpack --config BUILD/CPackConfig.cmake -B BUILD/package   (scripts/package does this)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vpublisher)
set(CPACK_PACKAGE_VENDOR "Vantix")
set(CPACK_PACKAGE_CONTACT "${VPUB_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "publishes the requested documents of a Plexora data set as PDF, TIFF or JPEG")
# Debian's tools show the description as it stands: no line longer than 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "\
The publisher works through the publish requests of a Plexora data set: it
tests each requested document against the selection rules, converts its file
into a file store and writes one row per document into a publish database.
The package holds the batch program vpublisher, the data-set tool
vpub-dataset, the converter zuzavizar, and a systemd service and timer that
run the publisher daily as the system user vpublisher.")
# Installed with DESTDIR, so that the install rules may place /etc/default/vpublisher
# outside the prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; the programs the export starts,
# the plugins Qt loads, the fonts the Office route prints with and the recogniser's English
# language data (the text layer's default language) are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "adduser, ghostscript, libreoffice-writer, libreoffice-calc, libreoffice-impress, \
libqt6sql6-sqlite, libqt6sql6-odbc, qt6-image-formats-plugins, fonts-dejavu-core, \
fonts-liberation2, fonts-crosextra-carlito, fonts-crosextra-caladea, \
fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei, tesseract-ocr-eng")
# python3-uno lets the publisher keep one office instance running instead of starting the suite
# for every document; without it each document starts its own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "odbc-postgresql, tdsodbc, python3-uno")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/packaging/debian/conffiles;${PROJECT_SOURCE_DIR}/packaging/debian/postinst;${PROJECT_SOURCE_DIR}/packaging/debian/prerm;${PROJECT_SOURCE_DIR}/packaging/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
