// What the phone and adb print that the UI application reads: the info
// script, the Wi-Fi address, the mDNS services, the phone-info details and
// the settings file.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "app/services/pairing_flow.h"
#include "app/services/phone.h"
#include "app/services/phone_details.h"
#include "app/services/settings.h"
#include "tests/fuzz/fuzz_support.h"

using namespace zelvo::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);

    Phone phone;
    phone.serial = "ZSIM0001";
    readInfoOutput(phone, text, "@");
    readIp(text);
    // The details always name the model and the link first and last, or nothing.
    const QList<DetailRow> details = readDetails(phone, text, "@");
    zelvo::fuzz::check(details.isEmpty() ||
                       (details.first().first == "Modelo" && details.last().first == "Conexión"));
    for (const MdnsService& service : readMdns(text))
        zelvo::fuzz::check(service.port > 0 && service.port < 65536);

    // Whatever a settings file holds, the values read follow the rules, and
    // what would be written back reads back the same.
    Settings settings;
    settings.read(bytes);
    zelvo::fuzz::check(QList<int>({720, 1080, 1440, 0}).contains(settings.shortSide));
    zelvo::fuzz::check(QList<int>({30, 60, 90, 120}).contains(settings.fps));
    Settings again;
    again.read(settings.text());
    zelvo::fuzz::check(again.text() == settings.text());
    return 0;
}
