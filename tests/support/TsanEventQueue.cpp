// Under ThreadSanitizer only. Qt's event queue, built without the tool, hands a queued call from
// one thread to another under a futex the tool cannot see, so whatever the posting thread wrote
// before the post (the call's own object, what it carries) reads as racing with the call. This
// tells the tool what the queue guarantees: a post made from our code (every queued call of ours
// goes through QMetaObject::invokeMethodImpl) releases, and the delivery of every queued call
// (Qt's event-notify hook, before the receiver sees the event) acquires. Nothing else is hidden:
// a write after the post, or one that other code reads without a queued call between, is still
// reported.
#if defined(__SANITIZE_THREAD__)
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <dlfcn.h>

extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);

namespace {

char Queue;

// Qt's hook sees every event a receiver gets: {receiver, event, result}.
bool Delivered(void** data) {
    if (static_cast<QEvent*>(data[1])->type() == QEvent::MetaCall) __tsan_acquire(&Queue);
    return false;
}

const bool Hooked = QInternal::registerCallback(QInternal::EventNotifyCallback, &Delivered);

} // namespace

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot,
                                   Qt::ConnectionType type, void* ret) {
    using Post = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const Post post = reinterpret_cast<Post>(
        dlsym(RTLD_NEXT, "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjec"
                         "tBaseEN2Qt14ConnectionTypeEPv"));
    if (!Hooked || !post) qFatal("the event queue's model for ThreadSanitizer is not in place");
    __tsan_release(&Queue);
    return post(object, slot, type, ret);
}
#endif
