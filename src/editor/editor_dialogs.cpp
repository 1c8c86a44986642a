/*
 * Turns the editor's requests for a file or a folder into Qt file dialogs. Filters arrive as one
 * string split by bars and are rebuilt as Qt name filters, with each pattern written out in
 * several letter cases. Paths are converted to the native form on the way in and given native
 * separators on the way out.
 */
#include "editor/editor_dialogs.h"

#include <QFileDialog>

#include "platform/paths.h"

namespace vpub {

namespace {

// The pattern as written comes first, then its upper and lower case forms, without repeats:
// "*.Mdb;*.accdb" becomes "*.Mdb *.MDB *.mdb *.accdb *.ACCDB". "*.*" becomes "*", because in Qt
// "*.*" would leave out names that have no dot.
QString patternsInBothCases(const QString& pattern) {
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return QStringLiteral("*");
    QStringList patterns;
    for (const QString& p : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        for (const QString& variant : {p.trimmed(), p.trimmed().toUpper(), p.trimmed().toLower()})
            if (!patterns.contains(variant)) patterns << variant;
    return patterns.join(QLatin1Char(' '));
}

QString describe(const QString& description, const QString& pattern) {
    QString text = description.trimmed();
    // A bracketed pattern at the end of the description is cut off, since the rebuilt patterns are
    // appended in brackets below and would otherwise appear twice.
    const qsizetype bracket = text.lastIndexOf(QLatin1Char('('));
    if (bracket > 0) text = text.left(bracket).trimmed();
    if (text.isEmpty()) text = QStringLiteral("Files");
    return text + QLatin1String(" (") + patternsInBothCases(pattern) + QLatin1Char(')');
}

}  // namespace

QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() == 1) return {describe(QStringLiteral("All Files"), parts[0])};
    QStringList filters;
    // Parts are taken in pairs, so a last description without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << describe(parts[i], parts[i + 1]);
    return filters;
}

EditorDialogs::OpenResult QtEditorDialogs::subShowOpenDialog(const QString& initialFile,
                                                             const QString& defaultExt,
                                                             const QString& filter,
                                                             const QString& title) {
    QFileDialog dialog(parent_, title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(qtNameFilters(filter));
    QString suffix = defaultExt;
    // ".mdb" and "mdb" both give the suffix "mdb"; an extension with a wildcard sets none, as it
    // could not be appended to a file name.
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    if (!suffix.contains(QLatin1Char('*'))) dialog.setDefaultSuffix(suffix);
    if (!initialFile.isEmpty()) dialog.selectFile(toNativePath(initialFile));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {initialFile, true};
    return {QDir::toNativeSeparators(dialog.selectedFiles().constFirst()), false};
}

bool QtEditorDialogs::subReturnFolder(QString& path, const QString& instruction) {
    QFileDialog browser(parent_, QStringLiteral("Folder Selection"));
    browser.setFileMode(QFileDialog::Directory);
    browser.setOption(QFileDialog::ShowDirsOnly);
    // The instruction stands where the dialog names the folder it looks in.
    browser.setOption(QFileDialog::DontUseNativeDialog);
    // A native dialog may ignore this label, which is why Qt's own dialog is requested first.
    browser.setLabelText(QFileDialog::LookIn, instruction);
    if (!path.trimmed().isEmpty()) browser.setDirectory(toNativePath(path.trimmed()));
    if (browser.exec() != QDialog::Accepted || browser.selectedFiles().isEmpty()) return false;
    path = QDir::toNativeSeparators(browser.selectedFiles().constFirst());
    return true;
}

}  // namespace vpub
