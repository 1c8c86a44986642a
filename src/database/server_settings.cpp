/*
 * Ties the column names of SERVERSETTINGS to the fields of ServerSettings, so that a reader can
 * fill the structure in one loop. Each row pairs a name with the way to convert the value and a
 * pointer to the member that receives it. The rows hold no setting values: the reader applies the
 * member pointer to whichever ServerSettings object it is filling.
 */
#include "database/server_settings.h"

namespace vpub {

namespace {

using S = ServerSettings;

// Flag and FlagAsText rows set the third entry, Text and TrimmedText rows the fourth. readColumn
// chooses the pointer by kind alone without testing it, so a kind that does not match its pointer
// would use a null member pointer. The "MailPrefix" row, for instance, stores its text in
// out.MailPrefix. A new setting needs a field and a row here.
constexpr ServerSettingColumn kColumns[] = {
    {"RealNames", SettingKind::Flag, &S::RealNames, nullptr},
    {"WindowsLogin", SettingKind::Flag, &S::WindowsLogin, nullptr},
    {"MapDwgToPartno", SettingKind::Flag, &S::MapDwgToPartno, nullptr},
    {"MapShortDwgToPartno", SettingKind::Flag, &S::MapShortDwgToPartno, nullptr},
    {"Developmentrevisions", SettingKind::Flag, &S::Developmentrevisions, nullptr},
    {"ApprovalRequiresChange", SettingKind::Flag, &S::ApprovalRequiresChange, nullptr},
    {"groupnopartprefix", SettingKind::Flag, &S::groupnopartprefix, nullptr},
    {"PartsFromReg", SettingKind::Flag, &S::PartsFromReg, nullptr},
    {"Owners", SettingKind::Flag, &S::Owners, nullptr},
    {"WORKFLOW", SettingKind::Flag, &S::WORKFLOW, nullptr},
    {"ProjectSecurity", SettingKind::Flag, &S::ProjectSecurity, nullptr},
    {"DocumentSecurity", SettingKind::Flag, &S::DocumentSecurity, nullptr},
    {"NamedPlots", SettingKind::FlagAsText, &S::NamedPlots, nullptr},
    {"MultiEdit", SettingKind::Flag, &S::MultiEdit, nullptr},
    {"ViewWhileEdit", SettingKind::Flag, &S::ViewWhileEdit, nullptr},
    {"ForceRefIssue", SettingKind::Flag, &S::ForceRefIssue, nullptr},
    {"MailPrefix", SettingKind::Text, nullptr, &S::MailPrefix},
    {"ChangeReqPrefix", SettingKind::Text, nullptr, &S::ChangeReqPrefix},
    {"ChangeNotePrefix", SettingKind::Text, nullptr, &S::ChangeNotePrefix},
    {"TransPrefix", SettingKind::Text, nullptr, &S::TransPrefix},
    {"IssuePrefix", SettingKind::Text, nullptr, &S::IssuePrefix},
    {"ScanPrefix", SettingKind::Text, nullptr, &S::ScanPrefix},
    {"ChangeRequestWorkPath", SettingKind::Text, nullptr, &S::ChangeRequestWorkPath},
    {"InternalDocFormat", SettingKind::Text, nullptr, &S::InternalDocFormat},
    {"partslistsheet", SettingKind::TrimmedText, nullptr, &S::partslistsheet},
    {"distlistsheet", SettingKind::TrimmedText, nullptr, &S::distlistsheet},
    {"histlistsheet", SettingKind::TrimmedText, nullptr, &S::histlistsheet},
    {"inspsheet", SettingKind::TrimmedText, nullptr, &S::inspsheet},
    {"revnotesheet", SettingKind::TrimmedText, nullptr, &S::revnotesheet},
    {"TransMittalDoc", SettingKind::TrimmedText, nullptr, &S::TransMittalDoc},
    {"ChangeReqDoc", SettingKind::TrimmedText, nullptr, &S::ChangeReqDoc},
    {"IssueNoteDoc", SettingKind::TrimmedText, nullptr, &S::IssueNoteDoc},
    {"RevNoteDoc", SettingKind::TrimmedText, nullptr, &S::RevNoteDoc},
    {"PrinterFont", SettingKind::TrimmedText, nullptr, &S::PrinterFont},
    {"PrinterFontSize", SettingKind::Text, nullptr, &S::PrinterFontSize},
};

}  // namespace

const ServerSettingColumn* serverSettingColumns(int& count) {
    // The count follows the array, so adding a row needs no change here. The returned array has
    // static storage: callers keep the pointer freely and do not free it.
    count = static_cast<int>(std::size(kColumns));
    return kColumns;
}

}  // namespace vpub
