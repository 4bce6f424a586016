// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The SigMF description written beside every band recording: one pretty-printed JSON object with
// sorted keys holding "global" (datatype ci16_le, the rate, version, hardware, recorder,
// description), one capture (sample start 0, the centre, the start time in UTC with
// milliseconds) and an empty "annotations" array. Numbers use "." under every locale.
namespace SigMF {

// Everything the metadata says of one recording. The defaults describe a band recording of this
// program's own receiver.
struct Description {
    QString datatype = QStringLiteral("ci16_le");
    double sampleRate = 0.0;  // Hz
    double centerHz = 0.0;
    QDateTime started;
    bool startedWithMs = true;  // "core:datetime" with milliseconds, else whole seconds
    QString hw = QStringLiteral("Mirics MSi2500 + MSi001");
    QString recorder;  // empty: "Sondrelix " + the application's version
    QString description = QStringLiteral("Sondrelix band recording");
};

// The metadata document's bytes; empty when the rate or the centre is not finite (JSON has no
// form for them).
QByteArray metaDocument(double sampleRate, double centerHz, const QDateTime& started);
QByteArray metaDocument(const Description& description);

// Writes metaDocument() to the data file's path with its extension replaced by "sigmf-meta"
// (X.sigmf-data -> X.sigmf-meta), replacing any such file. The file is written whole or not at
// all. A failure does not stop the recording: it is reported to StoreProblems::shared() (once
// until a later metadata file is written) and false is returned, so the caller can try again.
bool writeMeta(const QString& dataPath, double sampleRate, double centerHz,
               const QDateTime& started);
bool writeMeta(const QString& dataPath, const Description& description);

// As writeMeta, but a failure is only returned, not reported: for a first attempt that the caller
// makes again (and then reports) when it is still needed.
bool tryWriteMeta(const QString& dataPath, double sampleRate, double centerHz,
                  const QDateTime& started);

// The metadata path belonging to a data path.
QString metaPath(const QString& dataPath);

}  // namespace SigMF
