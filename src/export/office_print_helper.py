#!/usr/bin/python3
"""Keeps one office-suite instance running and exports or prints documents through it.

    vpub-office-print OFFICE_PROGRAM PROFILE_FOLDER

Starts OFFICE_PROGRAM headless with the profile in PROFILE_FOLDER (which already holds the
print settings), reaches it over its automation interface and answers on standard output:

    ready <office pid> <socket path>      the instance is up and takes jobs
    unavailable <reason>                  it cannot be used (the program then ends)

Then each line on standard input is a job, a JSON object {"input", "output", "printer",
"format"}; the document is loaded hidden and read-only, then, when "format" is "pdf", written
into the file "output" by the suite's own PDF export for its kind (text, spreadsheet,
presentation, drawing), otherwise printed into it as PostScript (on "printer" when it is not
empty); it is closed, and one line answers it: "ok" ("ok <pages>" after a PDF export, with the
pages the suite drew, when it can tell) or "failed <reason>". A document that the
suite cannot read fails at once: nothing waits for a password or a dialog. Closing standard input
ends the instance. When the instance ends by itself, so does this program, so that the caller
starts a new one for the next job.
"""

import ctypes
import json
import os
import secrets
import signal
import stat
import subprocess
import sys
import threading
import time

PR_SET_PDEATHSIG = 1
START_TIMEOUT_S = 90
END_GRACE_S = 5


def answer(line):
    # UTF-8 whatever the locale says, as the caller writes and reads.
    text = line.replace("\n", " ").replace("\r", " ") + "\n"
    sys.stdout.buffer.write(text.encode("utf-8", "replace"))
    sys.stdout.flush()


def set_death_signal(sig):
    # The kernel sends `sig` when the parent ends, however it ends.
    try:
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, sig, 0, 0, 0)
    except (OSError, AttributeError):
        pass


SOCKET = []  # the instance's socket, once it listens


def end_group_and_exit(code):
    # The caller started this program as the leader of a process group that the instance
    # shares: ending the group ends the instance as well, and its socket goes with it.
    for path in SOCKET:
        try:
            os.remove(path)
        except OSError:
            pass
    if os.getpgid(0) == os.getpid():
        os.killpg(0, signal.SIGKILL)
    os._exit(code)


def child_ends_with_us():
    set_death_signal(signal.SIGKILL)


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def office_pid(launcher):
    """The process that does the work: the launcher runs the office program as its child."""
    deadline = time.monotonic() + 5
    while True:
        for pid in descendants(launcher):
            try:
                with open("/proc/%d/comm" % pid) as f:
                    if f.read().strip().endswith(".bin"):
                        return pid
            except OSError:
                continue
        if time.monotonic() > deadline:
            found = descendants(launcher)
            return found[-1] if found else launcher
        time.sleep(0.05)


def socket_path(name):
    for folder in ("/tmp", "/var/tmp"):
        path = "%s/OSL_PIPE_%d_%s" % (folder, os.getuid(), name)
        if os.path.exists(path):
            return path
    return ""


# The suite's PDF export filter for each kind of document, by the service the loaded document
# supports (the first that matches: a presentation is also a drawing).
PDF_FILTERS = (
    ("com.sun.star.presentation.PresentationDocument", "impress_pdf_Export"),
    ("com.sun.star.drawing.DrawingDocument", "draw_pdf_Export"),
    ("com.sun.star.sheet.SpreadsheetDocument", "calc_pdf_Export"),
    ("com.sun.star.text.WebDocument", "writer_web_pdf_Export"),
    ("com.sun.star.text.GlobalDocument", "writer_globaldocument_pdf_Export"),
    ("com.sun.star.text.TextDocument", "writer_pdf_Export"),
)

# What the export writes, whatever the profile says: every font embedded, links and heading
# bookmarks kept, no notes and no notes pages, hidden slides and empty pages left out, each page
# at its own size.
PDF_OPTIONS = (
    ("EmbedStandardFonts", True),
    ("ExportBookmarks", True),
    ("ExportLinksRelativeFsys", False),
    ("ExportNotes", False),
    ("ExportNotesPages", False),
    ("ExportOnlyNotesPages", False),
    ("ExportHiddenSlides", False),
    ("IsSkipEmptyPages", True),
    ("UseTaggedPDF", False),
)


def exported_pages(doc):
    # The pages the suite's PDF export draws, by the suite's own count, for the check of the
    # file it wrote: its renderer's count, which leaves out empty pages as the export does,
    # except for a presentation, whose renderer counts the slides hidden from the show that the
    # export leaves out. 0 when the suite cannot tell.
    try:
        if doc.supportsService("com.sun.star.presentation.PresentationDocument"):
            slides = doc.getDrawPages()
            return sum(1 for i in range(slides.getCount()) if slides.getByIndex(i).Visible)
        return int(doc.getRendererCount(doc, ()))
    except Exception:  # a kind of document without a renderer
        return 0


def pdf_filter(doc):
    for service, name in PDF_FILTERS:
        if doc.supportsService(service):
            return name
    return ""


def prop(name, value):
    from com.sun.star.beans import PropertyValue

    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


class Instance:
    def __init__(self, program, profile):
        import uno  # noqa: F401  (unavailable is reported by the caller of start)

        self.uno = uno
        self.program = program
        self.profile = profile
        self.proc = None
        self.desktop = None
        self.socket = ""
        self.ending = False

    def start(self):
        uno = self.uno
        # Only this user may reach the instance: its socket is made under this mask.
        os.umask(0o077)
        name = "vpub" + secrets.token_hex(16)
        self.proc = subprocess.Popen(
            [
                self.program,
                "-env:UserInstallation=" + uno.systemPathToFileUrl(os.path.abspath(self.profile)),
                "--headless",
                "--invisible",
                "--nologo",
                "--norestore",
                "--nodefault",
                "--accept=pipe,name=%s;urp;" % name,
            ],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            preexec_fn=child_ends_with_us,
        )
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local
        )
        deadline = time.monotonic() + START_TIMEOUT_S
        url = "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % name
        while True:
            if self.proc.poll() is not None:
                return "the office suite ended at its start (exit status %d)" % self.proc.returncode
            try:
                context = resolver.resolve(url)
                break
            except Exception:  # not listening yet
                if time.monotonic() > deadline:
                    return "the office suite did not answer within %d seconds" % START_TIMEOUT_S
                time.sleep(0.05)
        self.socket = socket_path(name)
        if self.socket and stat.S_IMODE(os.stat(self.socket).st_mode) & 0o077:
            return "the socket %s can be reached by other users" % self.socket
        self.desktop = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", context
        )
        return ""

    def print_document(self, job):
        """Exports or prints the job's document: "" and the pages exported (0: not known), or
        why it failed and 0."""
        uno = self.uno
        from com.sun.star.document.MacroExecMode import NEVER_EXECUTE

        source = uno.systemPathToFileUrl(os.path.abspath(job["input"]))
        target = uno.systemPathToFileUrl(os.path.abspath(job["output"]))
        # As a print from the command line loads it: hidden, read-only, without questions;
        # a document's macros never run.
        doc = self.desktop.loadComponentFromURL(
            source,
            "_blank",
            0,
            (
                prop("Hidden", True),
                prop("ReadOnly", True),
                prop("Silent", True),
                prop("OpenNewView", True),
                prop("MacroExecutionMode", NEVER_EXECUTE),
            ),
        )
        if doc is None:
            # Hidden and silent, the suite asks nobody: a document it cannot read (damaged, of
            # another kind, or protected by a password) is simply not loaded.
            return "the document could not be loaded", 0
        pages = 0
        try:
            if job.get("format") == "pdf":
                name = pdf_filter(doc)
                if not name:
                    return "the office suite has no PDF export for this kind of document", 0
                options = uno.Any(
                    "[]com.sun.star.beans.PropertyValue",
                    tuple(prop(k, v) for k, v in PDF_OPTIONS),
                )
                uno.invoke(
                    doc,
                    "storeToURL",
                    (target, (prop("FilterName", name), prop("FilterData", options))),
                )
                pages = exported_pages(doc)
            else:
                if job.get("printer"):
                    doc.setPrinter((prop("Name", job["printer"]),))
                doc.print((prop("FileName", target), prop("Wait", True)))
        finally:
            try:
                doc.close(True)
            except Exception:
                doc.dispose()
        return "", pages

    def end(self):
        if self.proc is None or self.proc.poll() is not None:
            return
        self.ending = True
        try:
            self.desktop.terminate()
            self.proc.wait(END_GRACE_S)
        except Exception:
            self.proc.kill()


def watch(instance):
    # An instance that ends by itself (a crash) ends this program too: the caller sees it and
    # starts a new one for the next document.
    instance.proc.wait()
    if not instance.ending:
        os._exit(3)


def main():
    if len(sys.argv) != 3:
        answer("unavailable usage: vpub-office-print OFFICE_PROGRAM PROFILE_FOLDER")
        return 64
    set_death_signal(signal.SIGTERM)
    signal.signal(signal.SIGTERM, lambda *_: end_group_and_exit(143))
    try:
        instance = Instance(sys.argv[1], sys.argv[2])
    except ImportError as e:
        answer("unavailable the automation interface cannot be loaded: %s" % e)
        return 2
    try:
        why = instance.start()
    except Exception as e:
        why = "the office suite cannot be started: %s" % e
    if why:
        answer("unavailable " + why)
        if instance.proc is not None and instance.proc.poll() is None:
            instance.proc.kill()
        return 2
    if instance.socket:
        SOCKET.append(instance.socket)
    threading.Thread(target=watch, args=(instance,), daemon=True).start()
    answer("ready %d %s" % (office_pid(instance.proc.pid), instance.socket))
    for line in sys.stdin.buffer:
        pages = 0
        try:
            job = json.loads(line.decode("utf-8"))
            why, pages = instance.print_document(job)
        except Exception as e:
            why = (str(e) or type(e).__name__).strip()
        if why:
            answer("failed " + why)
        else:
            answer("ok %d" % pages if pages > 0 else "ok")
    instance.end()
    return 0


if __name__ == "__main__":
    sys.exit(main())
