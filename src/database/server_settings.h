#pragma once

#include <QString>

namespace vpub {

// Options that hold for the whole data set, from the table SERVERSETTINGS of the main
// database. Every field starts false or empty.
struct ServerSettings {
    bool RealNames = false;
    bool WindowsLogin = false;
    bool MapDwgToPartno = false;
    bool MapShortDwgToPartno = false;
    bool Developmentrevisions = false;
    bool PartsEnabled = false;  // never read by the publisher: stays false
    bool ApprovalRequiresChange = false;
    bool groupnopartprefix = false;
    bool PartsFromReg = false;
    bool Owners = false;
    bool WORKFLOW = false;
    bool ProjectSecurity = false;
    bool DocumentSecurity = false;
    bool NamedPlots = false;
    bool MultiEdit = false;
    bool ViewWhileEdit = false;
    bool ForceRefIssue = false;

    QString MailPrefix;
    QString ChangeReqPrefix;
    QString ChangeNotePrefix;
    QString TransPrefix;
    QString IssuePrefix;
    QString ScanPrefix;
    QString ChangeRequestWorkPath;
    QString InternalDocFormat;
    QString partslistsheet;
    QString distlistsheet;
    QString histlistsheet;
    QString inspsheet;
    QString revnotesheet;
    QString TransMittalDoc;
    QString ChangeReqDoc;
    QString IssueNoteDoc;
    QString RevNoteDoc;
    QString PrinterFont;
    QString PrinterFontSize;
};

// How each column of SERVERSETTINGS is read.
enum class SettingKind {
    Flag,         // true/false; a Null is a failure
    FlagAsText,   // read as trimmed text (a Null counts as empty), then converted
    Text,         // as stored; a Null is a failure
    TrimmedText,  // a Null counts as empty; trimmed
};

struct ServerSettingColumn {
    const char* name;
    SettingKind kind;
    bool ServerSettings::*flag;
    QString ServerSettings::*text;
};

// Every column the cache reads, in table order (PartsEnabled is not among them).
const ServerSettingColumn* serverSettingColumns(int& count);

}  // namespace vpub
