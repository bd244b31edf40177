/*
 * Walks the arguments once and stops at the first it does not know; the backend's name is checked
 * only after the loop, so of several --backend options the last one counts.
 */
#include "qt/BackendOption.h"

BackendChoice readBackendOption(const QStringList& arguments, QString& error)
{
    const QString option = QStringLiteral("--backend");
    QString name = QStringLiteral("alsa");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A final --backend with no name after it fails this test and is refused below as an
        // unexpected argument.
        if (argument == option && i + 1 < arguments.size()) {
            name = arguments[++i];
        } else if (argument.startsWith(option + QLatin1Char('='))) {
            name = argument.mid(option.size() + 1);
        } else {
            error =
                QStringLiteral("unexpected argument '%1' (the one option is --backend alsa|simulated)").arg(argument);
            return BackendChoice::Invalid;
        }
    }
    if (name == QLatin1String("alsa"))
        return BackendChoice::Alsa;
    if (name == QLatin1String("simulated"))
        return BackendChoice::Simulated;
    error = QStringLiteral("unknown backend '%1' (use alsa or simulated)").arg(name);
    return BackendChoice::Invalid;
}
