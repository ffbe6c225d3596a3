// What the phone and adb print that the UI application reads: the info
// script, the Wi-Fi address, the mDNS services, and the settings file.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "app/services/ajustes.h"
#include "app/services/emparejar.h"
#include "app/services/telefono.h"
#include "tests/fuzz/fuzz_support.h"

using namespace zelvo::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);

    Telefono phone;
    phone.serial = "ZSIM0001";
    leerInfo(phone, text);
    leerIp(text);
    for (const ServicioMdns& service : leerMdns(text))
        zelvo::fuzz::check(service.puerto > 0 && service.puerto < 65536);

    // Whatever a settings file holds, the values read follow the rules, and
    // what would be written back reads back the same.
    Ajustes settings;
    settings.leer(bytes);
    zelvo::fuzz::check(QList<int>({720, 1080, 1440, 0}).contains(settings.ladoCorto));
    zelvo::fuzz::check(QList<int>({30, 60, 90, 120}).contains(settings.fps));
    Ajustes again;
    again.leer(settings.texto());
    zelvo::fuzz::check(again.texto() == settings.texto());
    return 0;
}
