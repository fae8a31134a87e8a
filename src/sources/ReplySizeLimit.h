// A cap on the body of one network reply: a reply that announces or delivers more is aborted
// while it arrives and counts as too large once it has finished. Used on the reply's own
// thread; reports nothing itself.
#pragma once

#include <QtGlobal>

class QNetworkReply;

namespace ReplySizeLimit {

// The update check and the reference look-ups: their real replies are a few hundred bytes.
constexpr qint64 kSmallReplyMaxBytes = 1024 * 1024;

// Aborts the reply as soon as its announced length or the bytes received pass maxBytes.
void apply(QNetworkReply *reply, qint64 maxBytes);

// For a finished reply: whether apply cut it off, or it holds more than maxBytes.
bool exceeded(const QNetworkReply *reply, qint64 maxBytes);

} // namespace ReplySizeLimit
