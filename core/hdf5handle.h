#ifndef HDF5HANDLE_H
#define HDF5HANDLE_H

// What the HDF5 readers and writers of the core share: identifiers that close
// themselves, a quiet library, and files built in memory.

#include <hdf5.h>

#include <QByteArray>
#include <QString>

#include <atomic>
#include <utility>

namespace Hdf5Handle {

// HDF5 prints a trace of every failed call to the terminal by default; the core reports
// its own messages instead. Called before the first use of the library. The library keeps
// that setting per thread (its thread-safe build, Debian's), so each thread sets it once.
inline void silenceLibrary()
{
    static thread_local const bool once = [] {
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        return true;
    }();
    (void)once;
}

// An HDF5 identifier closed with the function that fits it.
class Handle
{
public:
    Handle() = default;
    Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    Handle(Handle &&other) noexcept : id_(other.id_), close_(other.close_) { other.id_ = -1; }
    Handle &operator=(Handle &&other) noexcept
    {
        std::swap(id_, other.id_);
        std::swap(close_, other.close_);
        return *this;
    }
    ~Handle()
    {
        if (id_ >= 0 && close_)
            close_(id_);
    }
    hid_t get() const { return id_; }
    explicit operator bool() const { return id_ >= 0; }

private:
    hid_t id_ = -1;
    herr_t (*close_)(hid_t) = nullptr;
};

// A new HDF5 file that lives in memory only (the core driver without a backing store):
// the writers build the whole file there and put its image in place at once.
inline Handle createInMemory()
{
    silenceLibrary();
    static std::atomic<int> counter{0};
    Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    if (!access || H5Pset_fapl_core(access.get(), 1 << 20, 0) < 0)
        return {};
    // The name only tells the library's open files apart; nothing is written under it.
    const QByteArray name = "zendrel-memory-" + QByteArray::number(++counter) + ".h5";
    return Handle(H5Fcreate(name.constData(), H5F_ACC_TRUNC, H5P_DEFAULT, access.get()), H5Fclose);
}

// The bytes of a file made by createInMemory; empty when they cannot be had.
inline QByteArray fileImage(hid_t file)
{
    if (H5Fflush(file, H5F_SCOPE_GLOBAL) < 0)
        return {};
    const ssize_t size = H5Fget_file_image(file, nullptr, 0);
    if (size <= 0 || size > 0x7fffffff)
        return {};
    QByteArray bytes(int(size), Qt::Uninitialized);
    if (H5Fget_file_image(file, bytes.data(), size_t(size)) != size)
        return {};
    return bytes;
}

// A string attribute of one string (UTF-8, variable length).
inline bool writeStringAttribute(hid_t object, const char *name, const QString &value)
{
    Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(type.get(), H5T_VARIABLE);
    H5Tset_cset(type.get(), H5T_CSET_UTF8);
    Handle space(H5Screate(H5S_SCALAR), H5Sclose);
    Handle attribute(H5Acreate2(object, name, type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    const QByteArray utf8 = value.toUtf8();
    const char *text = utf8.constData();
    return attribute && H5Awrite(attribute.get(), type.get(), &text) >= 0;
}

} // namespace Hdf5Handle

#endif
