/*
 * Runs a handler's body and turns whatever it throws into an error prompt, returning true only
 * when the body ran to its end.
 */
#include "core/guard.h"

#include "core/database.h"
#include "core/prompt.h"

#include <exception>
#include <new>

bool Guarded(const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const DbError& e) {
        Prompt::error(e.message());
    } catch (const InputError& e) {
        Prompt::error(e.message);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler has to stand first.
        Prompt::error(QStringLiteral("内存不足，操作未能完成。请关闭其他程序后再试。"));
    } catch (const std::exception&) {
        // A library's own text (English, technical) says nothing to a clerk.
        Prompt::error(QStringLiteral("操作失败。"));
    } catch (...) {
        Prompt::error(QStringLiteral("操作失败。"));
    }
    return false;
}
