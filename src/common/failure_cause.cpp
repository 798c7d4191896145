/*
 * Turns a cause number into the German line that can follow a failure's message. The number's sign
 * picks the source: negative ones are the program's own findings and are worded here, positive
 * ones go to the platform's systemErrorText.
 */
#include "common/failure_cause.h"

namespace talvino {

std::string causeText(int cause)
{
    switch (cause) {
    // Given an empty cause, failureText adds no second line.
    case cause::None: return {};
    case cause::Folder: return "Das ist ein Ordner";
    case cause::Socket: return "Das ist ein Socket";
    case cause::BlockDevice: return "Das ist ein Blockgerät";
    case cause::NoFifoReader: return "Die FIFO hat keinen Leser";
    case cause::AppendOnlyOrImmutable: return "Nur Anhängen erlaubt oder unveränderlich";
    case cause::KernelFile: return "Eine Datei des Kernels, wie in /proc und /sys";
    case cause::ReadOnlyFile: return "Die Datei ist schreibgeschützt";
    case cause::OtherNames: return "Die Datei hat weitere harte Links";
    case cause::NotGivenDescriptor: return "Der Deskriptor wurde dem Programm nicht beim Start übergeben";
    case cause::ReadOnlyDescriptor: return "Der Deskriptor ist nur zum Lesen geöffnet";
    case cause::Changed: return "Die Datei wurde inzwischen ausgetauscht";
    case cause::NoName: return "Kein gültiger Dateiname";
    case cause::MountUnknown: return "Eingehängt, von wo, sagt das System nicht";
    case cause::ReservedName: return "Ein Gerätename oder ein Datenstrom";
    // A negative number without a case stays here: the Windows systemErrorText would turn -99 into
    // 4294967197, while this gives "Systemfehler -99".
    default: return cause > 0 ? systemErrorText(cause) : "Systemfehler " + std::to_string(cause);
    }
}

} // namespace talvino
