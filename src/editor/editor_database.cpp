/*
 * Opens a database for the editor by filling publish settings with its type, provider string and
 * location and passing them to the routine that opens the publish database. A DbError becomes text
 * in the result instead of leaving the function. A wrapper around the message service records
 * whether a box was shown meanwhile, and the result carries that mark so that a caller can decide
 * whether tellDatabaseFailure is still needed.
 */
#include "editor/editor_database.h"

#include "database/database_type.h"
#include "database/db_error.h"
#include "platform/message_service.h"
#include "publish/publish_run.h"

namespace vpub {

namespace {

// Passes messages on and notes that one was shown, so that a failure the user has already
// seen is not told twice.
class NotingMessages final : public MessageService {
public:
    explicit NotingMessages(MessageService* inner) : inner_(inner) {}
    MsgAnswer show(const QString& title, const QString& text, MsgIcon icon,
                   MsgButtons buttons) override {
        shown = true;
        return inner_ ? inner_->show(title, text, icon, buttons) : defaultAnswer(buttons);
    }
    bool shown = false;

private:
    MessageService* inner_;
};

}  // namespace

EditorConnection openEditorDatabase(const DatabaseLocation& database,
                                    const DataSetConnections& connections,
                                    const Services& services) {
    PublisherSettings settings;
    settings.PUBLISHDB_TYPE = database.type;
    settings.PUBLISHDB_PROVIDER_STRING = database.providerString;
    settings.PUBLISHDB_MAINDB_LOCATION = database.location;
    NotingMessages noting(services.messages);
    // The copy differs from the caller's services only in its message pointer. That pointer leads
    // to a local object, so it is valid only until this function returns.
    Services watched = services;
    watched.messages = &noting;
    EditorConnection out;
    const DataSetConnections::Credential credential =
        connections.credentialFor(database.providerString);
    try {
        // The source database's type is a data set's type, which may be spelt "ADO-SQL".
        out.connection =
            openPublishConnection(settings, credential.password, watched, TypeSpelling::DataSet);
    } catch (const DbError& e) {
        out.error = e.description();
        // Missing credentials can explain a failure only on a server database, so their text is
        // added there as a second line and left out for other types.
        if (isServerType(database.type) && !credential.missing.isEmpty())
            out.error += QLatin1String("\r\n") + credential.missing;
        out.told = noting.shown;
    }
    return out;
}

void tellDatabaseFailure(const Services& services, const QString& what, const QString& why) {
    if (!services.messages) return;
    services.messages->show(QStringLiteral("Plexora Publisher"), what + QLatin1String("\r\n") + why,
                            MsgIcon::Exclamation, MsgButtons::Ok);
}

}  // namespace vpub
