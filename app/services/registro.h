#pragma once

#include <QString>
#include <QVariantMap>

namespace zelvo::app {

// The optional event log: when ZELVO_LOG names a file, every native event is
// appended to it as one line, "<local ISO time> <event>". Clipboard texts are
// logged only by their length.
class RegistroEventos {
  public:
    RegistroEventos();  // reads ZELVO_LOG
    explicit RegistroEventos(QString archivo) : archivo_(std::move(archivo)) {}

    void anotar(const QVariantMap& evento) const;
    static QString linea(const QVariantMap& evento);

  private:
    QString archivo_;
};

}  // namespace zelvo::app
