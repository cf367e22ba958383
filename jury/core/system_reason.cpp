// The texts are short enough to follow a file's name on one line.
#include "system_reason.h"

#include <cerrno>

// Turns an errno value into a short Ukrainian phrase and, independently of that, sorts the same
// values into failures of the judging machine and all others.
std::string system_reason(int error) {
    switch (error) {
        case ENOENT: return "такої теки чи файлу немає";
        case ENOTDIR: return "частина шляху не є текою";
        case EISDIR: return "на цьому місці стоїть тека";
        case EEXIST: return "такий файл уже є";
        case EACCES:
        case EPERM: return "немає прав";
        case ENOSPC: return "на диску немає місця";
        case EDQUOT: return "вичерпано квоту диска";
        case EROFS: return "файлова система лише для читання";
        case EFBIG: return "файл завеликий для системи";
        case EMFILE: return "забагато відкритих файлів у jury (ulimit -n)";
        case ENFILE: return "забагато відкритих файлів у системі";
        case ENOMEM: return "бракує пам'яті";
        case EIO: return "помилка введення-виведення";
        case EAGAIN: return "ресурс системи тимчасово недоступний";
        case EPIPE: return "читач каналу закрив його";
        case ELOOP: return "замкнене коло символьних посилань";
        case ENAMETOOLONG: return "задовгий шлях";
        // An error without its own phrase still shows its number, so the note remains traceable.
        default: return "помилка системи " + std::to_string(error);
    }
}

bool is_machine_failure(int error) {
    // The list is separate from the phrases above: ENOBUFS counts as a machine failure although
    // its text is the numbered default. A new machine error must be added here as well, since
    // default answers false, as it does for ENOENT or EACCES.
    switch (error) {
        case EMFILE:
        case ENFILE:
        case ENOMEM:
        case EIO:
        case EAGAIN:
        case ENOSPC:
        case EDQUOT:
        case ENOBUFS:
            return true;
        default:
            return false;
    }
}
