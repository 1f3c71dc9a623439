/*
 * Drives capture devices through the V4L2 port. ListDevices opens each node once and keeps those
 * that capture and stream. SetupDevice reopens a node and negotiates input, size, pixel format,
 * rate and user-pointer buffers. IsFrameNew starts streaming on its first call, then takes at most
 * one filled buffer per call, converts it into the device's held 3-byte frame and queues it again;
 * GetPixels copies that held frame out. Each failure in SetupDevice after the node is opened goes
 * through Release, which leaves the device closed with fd -1.
 */
#include "platform/grabbers/video/video_v4l2.h"

#include <linux/videodev2.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/grabbers/video/video_formats.h"
#include "common/text/format.h"
#include "base/console.h"

namespace grabbers::video {

V4l2VideoKit::V4l2VideoKit(std::unique_ptr<V4l2Port> port) : port_(std::move(port)) {}

V4l2VideoKit::~V4l2VideoKit() {
    // The body runs before port_ is destroyed, so each open node can still be stopped and closed
    // through it.
    for (Device& d : devices_) Release(d);
}

void V4l2VideoKit::Report(const char* format, ...) const {
    // Messages cost nothing unless SetVerbose(true) was called; the arguments are formatted only
    // after this check.
    if (!verbose_) return;
    va_list args;
    va_start(args, format);
    os::ConsoleWrite(common::text::VFormat(format, args));
    va_end(args);
}

int V4l2VideoKit::ListDevices() {
    // Nodes are probed only on the first call; later calls keep the same list and numbering and
    // only repeat the report.
    if (!listed_) {
        listed_ = true;
        for (const std::string& path : port_->ListNodes()) {
            int fd = port_->Open(path);
            if (fd < 0) continue;
            v4l2_capability cap{};
            if (port_->Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
                // When V4L2_CAP_DEVICE_CAPS is set, device_caps describes this node alone, while
                // capabilities covers the whole physical device; a node counts only if it both
                // captures video and streams.
                uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
                if ((caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING)) {
                    Device d;
                    d.path = path;
                    // The card name is a fixed array that need not end in a zero byte, so strnlen
                    // bounds it to the array's size.
                    d.name.assign(reinterpret_cast<const char*>(cap.card), strnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card));
                    devices_.push_back(std::move(d));
                }
            }
            // The probe handle is closed whether or not the node qualified; SetupDevice opens the
            // node again.
            port_->Close(fd);
        }
    }
    Report("\nVIDEO DEVICES: %d found\n", static_cast<int>(devices_.size()));
    for (size_t i = 0; i < devices_.size(); ++i) Report(" %d: %s (%s)\n", static_cast<int>(i), devices_[i].name.c_str(), devices_[i].path.c_str());
    return static_cast<int>(devices_.size());
}

V4l2VideoKit::Device* V4l2VideoKit::Find(int device) {
    // Listing on demand lets callers use device numbers without calling ListDevices first.
    if (!listed_) ListDevices();
    if (device < 0 || device >= static_cast<int>(devices_.size())) return nullptr;
    return &devices_[static_cast<size_t>(device)];
}

std::string V4l2VideoKit::DeviceName(int device) {
    Device* d = Find(device);
    return d ? d->name : "";
}

void V4l2VideoKit::SetIdealFrameRate(int device, int framesPerSecond) {
    if (Device* d = Find(device)) d->rate = framesPerSecond;
}

void V4l2VideoKit::Release(Device& d) {
    // A device never set up, or already released, has fd -1 and is left as it is, so Release can
    // be called repeatedly.
    if (d.fd < 0) return;
    if (d.streaming) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        port_->Ioctl(d.fd, VIDIOC_STREAMOFF, &type);
        d.streaming = false;
    }
    // REQBUFS with a count of zero asks the driver to free its buffers; it comes after STREAMOFF
    // and before the vectors the user pointers refer to are cleared.
    v4l2_requestbuffers none{};
    none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    none.memory = V4L2_MEMORY_USERPTR;
    port_->Ioctl(d.fd, VIDIOC_REQBUFS, &none);
    port_->Close(d.fd);
    d.fd = -1;
    d.buffers.clear();
    // Clearing holding makes GetPixels refuse until a frame is converted after the next set-up.
    d.holding = false;
}

bool V4l2VideoKit::SetupDevice(int device, const SetupRequest& request) {
    Device* d = Find(device);
    if (!d) return false;
    // A repeated set-up first drops the earlier stream and node, so the new format applies to a
    // fresh handle.
    Release(*d);
    int fd = port_->Open(d->path);
    if (fd < 0) {
        // The failed open's negative value is negated to give the error number for strerror.
        Report("SETUP: cannot open %s: %s\n", d->path.c_str(), std::strerror(-fd));
        return false;
    }
    d->fd = fd;
    if (request.connection >= 0) {
        int input = request.connection;
        if (port_->Ioctl(fd, VIDIOC_S_INPUT, &input) < 0) {
            Report("SETUP: %s has no input %d\n", d->path.c_str(), request.connection);
            Release(*d);
            return false;
        }
    }
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The current format is read first, so a request without a size keeps the driver's width and
    // height, and the other fields start from values the driver already accepts.
    if (port_->Ioctl(fd, VIDIOC_G_FMT, &format) < 0) {
        Release(*d);
        return false;
    }
    if (request.width > 0 && request.height > 0) {
        format.fmt.pix.width = static_cast<uint32_t>(request.width);
        format.fmt.pix.height = static_cast<uint32_t>(request.height);
    }
    format.fmt.pix.field = V4L2_FIELD_ANY;
    bool taken = false;
    // YUYV is tried first, then 8-bit grey; S_FMT may answer with another format, so success also
    // needs the returned pixelformat to equal the one asked.
    for (uint32_t pixel : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_GREY}) {
        format.fmt.pix.pixelformat = pixel;
        if (port_->Ioctl(fd, VIDIOC_S_FMT, &format) == 0 && format.fmt.pix.pixelformat == pixel) {
            taken = true;
            break;
        }
    }
    if (!taken) {
        Report("SETUP: %s delivers neither YUYV nor 8-bit grey\n", d->path.c_str());
        Release(*d);
        return false;
    }
    // The driver may adjust width and height, so the kit keeps what S_FMT returned rather than the
    // request.
    d->pixelFormat = format.fmt.pix.pixelformat;
    d->width = static_cast<int>(format.fmt.pix.width);
    d->height = static_cast<int>(format.fmt.pix.height);
    uint32_t minLine = format.fmt.pix.width * (d->pixelFormat == V4L2_PIX_FMT_YUYV ? 2u : 1u);
    // A line is at least width times bytes per pixel: for 640 x 480 YUYV that is 1280, so a
    // reported bytesperline of 0 becomes 1280 and the image size is at least 1280 x 480 = 614400
    // bytes.
    d->bytesPerLine = format.fmt.pix.bytesperline >= minLine ? format.fmt.pix.bytesperline : minLine;
    d->sizeImage = std::max(format.fmt.pix.sizeimage, d->bytesPerLine * format.fmt.pix.height);
    // Without an ideal rate the device keeps its own; with one, 1/rate seconds per frame is asked,
    // e.g. 1/25 for 25.
    if (d->rate > 0) {
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parm.parm.capture.timeperframe.numerator = 1;
        parm.parm.capture.timeperframe.denominator = static_cast<uint32_t>(d->rate);
        // A device without rate control keeps its own rate.
        port_->Ioctl(fd, VIDIOC_S_PARM, &parm);
    }
    v4l2_requestbuffers req{};
    req.count = 4;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_USERPTR;
    // The driver may change req.count; fewer than two granted buffers fail the set-up, and the
    // granted count is the number allocated below.
    if (port_->Ioctl(fd, VIDIOC_REQBUFS, &req) < 0 || req.count < 2) {
        Report("SETUP: %s does not take user-pointer buffers\n", d->path.c_str());
        Release(*d);
        return false;
    }
    // Each user-pointer buffer holds a full image of sizeImage bytes, and the held frame is width
    // x height x 3 zeroed bytes; streaming starts at the first IsFrameNew, not here.
    d->buffers.assign(req.count, std::vector<uint8_t>(d->sizeImage));
    d->frame.assign(static_cast<size_t>(d->width) * static_cast<size_t>(d->height) * 3, 0);
    return true;
}

bool V4l2VideoKit::SetFormat(int device, int formatIndex) {
    Device* d = Find(device);
    const VideoFormatEntry* entry = FindVideoFormat(formatIndex);
    // The device must be set up (an open fd) and the index must be in the format table.
    if (!d || d->fd < 0 || !entry) return false;
    v4l2_std_id standard = entry->v4l2Standard;
    int r = port_->Ioctl(d->fd, VIDIOC_S_STD, &standard);
    // ENOTTY and ENODATA mean the device has no video standards, so the index is accepted without
    // effect; any other failure gives false.
    return r == 0 || r == -ENOTTY || r == -ENODATA;
}

int V4l2VideoKit::Width(int device) {
    Device* d = Find(device);
    return d ? d->width : 0;
}

int V4l2VideoKit::Height(int device) {
    Device* d = Find(device);
    return d ? d->height : 0;
}

bool V4l2VideoKit::StartStreaming(Device& d) {
    // Each buffer is queued with its own address and length before STREAMON; a failed QBUF or
    // STREAMON leaves streaming false, so the next IsFrameNew tries again.
    for (size_t i = 0; i < d.buffers.size(); ++i) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_USERPTR;
        b.index = static_cast<uint32_t>(i);
        b.m.userptr = reinterpret_cast<unsigned long>(d.buffers[i].data());
        b.length = d.sizeImage;
        if (port_->Ioctl(d.fd, VIDIOC_QBUF, &b) < 0) return false;
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (port_->Ioctl(d.fd, VIDIOC_STREAMON, &type) < 0) return false;
    d.streaming = true;
    return true;
}

void V4l2VideoKit::Convert(Device& d, const uint8_t* data, size_t bytes) {
    const size_t need = static_cast<size_t>(d.bytesPerLine) * static_cast<size_t>(d.height);
    // Fewer bytes than bytesPerLine x height leave the held frame and holding untouched.
    if (bytes < need) return;  // a short buffer is not a frame
    uint8_t* out = d.frame.data();
    for (int r = 0; r < d.height; ++r) {
        const uint8_t* line = data + static_cast<size_t>(r) * d.bytesPerLine;
        if (d.pixelFormat == V4L2_PIX_FMT_GREY) {
            // A grey byte becomes three equal bytes.
            for (int c = 0; c < d.width; ++c, out += 3) out[0] = out[1] = out[2] = line[c];
        } else {
            // YUYV packs two pixels into four bytes that share U and V: the first pixel takes Y0,
            // the second Y1.
            for (int c = 0; c + 1 < d.width; c += 2, out += 6) {
                const uint8_t* q = line + 2 * c;  // Y0 U Y1 V
                YuvToBgr(q[0], q[1], q[3], out);
                YuvToBgr(q[2], q[1], q[3], out + 3);
            }
            // For an odd width the last pixel's Y follows the full pairs; it reuses the byte
            // before it, the previous pair's V, or a neutral 128 when the width is 1.
            if (d.width % 2) {  // an odd width: the last pixel with its pair's colour
                const uint8_t* q = line + 2 * (d.width - 1);
                YuvToBgr(q[0], q[1], d.width > 1 ? q[-1] : 128, out);
                out += 3;
            }
        }
    }
    d.holding = true;
}

bool V4l2VideoKit::IsFrameNew(int device) {
    Device* d = Find(device);
    if (!d || d->fd < 0) return false;
    if (!d->streaming && !StartStreaming(*d)) return false;
    // A zero timeout makes the call return at once; anything but 1 ready descriptor means no frame
    // yet.
    if (port_->Poll(d->fd, 0) != 1) return false;
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_USERPTR;
    // An index outside the buffers returns false without queuing anything again.
    if (port_->Ioctl(d->fd, VIDIOC_DQBUF, &b) < 0 || b.index >= d->buffers.size()) return false;
    bool good = !(b.flags & V4L2_BUF_FLAG_ERROR);
    // A buffer flagged as errored is not converted; a bytesused of 0 is read as a full sizeImage.
    if (good) Convert(*d, d->buffers[b.index].data(), b.bytesused ? b.bytesused : d->sizeImage);
    // The buffer goes back to the driver with its address and length restored, converted or not,
    // so the ring keeps all its buffers.
    b.m.userptr = reinterpret_cast<unsigned long>(d->buffers[b.index].data());
    b.length = d->sizeImage;
    port_->Ioctl(d->fd, VIDIOC_QBUF, &b);
    // True only for an unflagged buffer while a frame is held.
    return good && d->holding;
}

bool V4l2VideoKit::GetPixels(int device, uint8_t* dst, bool swapRedBlue, bool flipImage) {
    Device* d = Find(device);
    // Before the first converted frame, or after Release, nothing is copied.
    if (!d || !d->holding) return false;
    CopyPixels(d->frame.data(), d->width, d->height, dst, swapRedBlue, flipImage);
    return true;
}

bool V4l2VideoKit::SetVideoSettingPct(int device, VideoProperty property, float fraction) {
    Device* d = Find(device);
    if (!d || d->fd < 0) return false;
    v4l2_queryctrl query{};
    query.id = property == VideoProperty::Brightness ? V4L2_CID_BRIGHTNESS : V4L2_CID_CONTRAST;
    // A control the driver lacks or has disabled gives false without setting anything.
    if (port_->Ioctl(d->fd, VIDIOC_QUERYCTRL, &query) < 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED)) return false;
    v4l2_control control{};
    control.id = query.id;
    // The fraction is scaled onto the control's range and rounded: with minimum 0 and maximum 255,
    // 0.5 gives 0 + lround(127.5) = 128; with -64..64, 0.25 gives -32.
    control.value = query.minimum + static_cast<int32_t>(std::lround(static_cast<double>(fraction) *
                                                                      (static_cast<double>(query.maximum) - query.minimum)));
    return port_->Ioctl(d->fd, VIDIOC_S_CTRL, &control) == 0;
}

void V4l2VideoKit::StopDevice(int device) {
    // Out-of-range device numbers are ignored; otherwise this is the same Release the destructor
    // uses.
    if (Device* d = Find(device)) Release(*d);
}

}  // namespace grabbers::video
