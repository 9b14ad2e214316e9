#include "core/guard.h"

#include "core/database.h"
#include "core/prompt.h"

#include <exception>

bool Guarded(const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const DbError& e) {
        Prompt::error(e.message());
    } catch (const InputError& e) {
        Prompt::error(e.message);
    } catch (const std::exception& e) {
        Prompt::error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Prompt::error(QStringLiteral("操作失败。"));
    }
    return false;
}
