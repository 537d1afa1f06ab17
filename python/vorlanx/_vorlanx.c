/* _vorlanx.c - the CPython extension under the vorlanx package.
 *
 * decompress() and Decompressor over the library's C API (vorlanx.h). The
 * module is written against the stable ABI of CPython 3.8 (Py_LIMITED_API),
 * so that one build loads in every CPython 3 from 3.8 on. The library
 * decodes with the GIL released; a Decompressor has a lock of its own, so
 * that two threads take turns on it rather than decode into one state at
 * once.
 *
 * Text leaves the decoder in whole units (a header line, an event record,
 * a complete epoch) into a buffer of this module's own, grown with realloc
 * while the GIL is released, and becomes a bytes object once the call is
 * over. Input that is not a bytes object (a bytearray, a memoryview, any
 * object with the buffer protocol) is copied into one first: the buffer
 * interface itself is in the stable ABI only from 3.11 on, and a copy also
 * keeps the input from changing under the decoder while it runs without
 * the GIL.
 *
 * vorlanx.Error is the package's own class (python/vorlanx/__init__.py); it
 * is looked up there the first time an error is raised.
 */
#define Py_LIMITED_API 0x03080000
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <pythread.h>

#include <stdlib.h>
#include <string.h>

#include "vorlanx.h"

/* The module's types and the package's error class. The module keeps one
 * state per process, as the stable ABI of 3.8 gives types no way to find
 * their module. */
static PyObject* decompressor_type = NULL;
static PyObject* error_class = NULL;

/* ------------------------------------------------------------------------
 * Input and output buffers
 * ------------------------------------------------------------------------ */

/* The bytes of `data` as a bytes object (a new reference): `data` itself
 * when it is one, else a copy of what its buffer holds. A TypeError for an
 * object without the buffer protocol, with the wording of Python's own
 * modules. */
static PyObject* as_bytes(PyObject* data) {
    if (PyBytes_Check(data)) {
        Py_INCREF(data);
        return data;
    }
    PyObject* view = PyMemoryView_FromObject(data);
    if (view == NULL) {
        if (!PyErr_ExceptionMatches(PyExc_TypeError)) return NULL;
        PyErr_Clear();
        PyObject* name = PyObject_GetAttrString((PyObject*)Py_TYPE(data), "__name__");
        if (name == NULL) return NULL;
        PyErr_Format(PyExc_TypeError, "a bytes-like object is required, not '%U'", name);
        Py_DECREF(name);
        return NULL;
    }
    PyObject* copy = PyObject_CallMethod(view, "tobytes", NULL);
    PyObject* released = PyObject_CallMethod(view, "release", NULL);
    Py_XDECREF(released);
    Py_DECREF(view);
    if (copy == NULL) return NULL;
    if (released == NULL) {
        Py_DECREF(copy);
        return NULL;
    }
    return copy;
}

/* as_bytes(data), with where its bytes stand and how many there are. */
static PyObject* input_bytes(PyObject* data, char** src, Py_ssize_t* size) {
    PyObject* input = as_bytes(data);
    if (input == NULL) return NULL;
    if (PyBytes_AsStringAndSize(input, src, size) < 0) {
        Py_DECREF(input);
        return NULL;
    }
    return input;
}

/* The text of one call, grown as the decoder fills it. */
typedef struct {
    char* data;
    size_t size;
    size_t length;
} text_buffer;

/* Room for the text that `input_size` bytes of compact input give, about
 * four times as much, and for one whole epoch at least. */
static size_t first_capacity(size_t input_size) {
    const size_t least = 64 * 1024;
    if (input_size > ((size_t)-1 - least) / 4) return (size_t)-1 / 2;
    return 4 * input_size + least;
}

/* Feeds `size` bytes from `src` to the decoder (the last piece when `end`)
 * and takes all the text it makes into `text`, growing it as needed. Runs
 * without the GIL: nothing here touches a Python object. Returns the
 * decoder's status, or VORLANX_NO_MEMORY when the text does not fit in
 * memory. */
static vorlanx_status decode_into(vorlanx_decoder* decoder, const char* src, size_t size, vorlanx_input_end end,
                                  text_buffer* text) {
    vorlanx_in_buffer in = {src, size, 0};
    if (text->data == NULL) {
        text->size = first_capacity(size);
        text->data = (char*)malloc(text->size);
        if (text->data == NULL) return VORLANX_NO_MEMORY;
    }
    for (;;) {
        if (text->length == text->size) {
            if (text->size > (size_t)-1 / 2) return VORLANX_NO_MEMORY;
            char* grown = (char*)realloc(text->data, 2 * text->size);
            if (grown == NULL) return VORLANX_NO_MEMORY;
            text->data = grown;
            text->size *= 2;
        }
        vorlanx_out_buffer out = {text->data, text->size, text->length};
        vorlanx_status status = vorlanx_decode_stream(decoder, &out, &in, end);
        text->length = out.pos;
        if (status != VORLANX_OUTPUT_FULL) return status;
    }
}

/* A bytes object of `text[0, length)`. The copy, a large one for a whole
 * file, is made without the GIL, into the new object that no other thread
 * can see yet. */
static PyObject* bytes_of(const char* text, size_t length) {
    if (length > (size_t)PY_SSIZE_T_MAX) return PyErr_NoMemory();
    PyObject* result = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)length);
    if (result == NULL || length == 0) return result;
    char* target = PyBytes_AsString(result);
    if (target == NULL) {
        Py_DECREF(result);
        return NULL;
    }
    Py_BEGIN_ALLOW_THREADS
    memcpy(target, text, length);
    Py_END_ALLOW_THREADS
    return result;
}

/* ------------------------------------------------------------------------
 * Errors
 * ------------------------------------------------------------------------ */

static PyObject* get_error_class(void) {
    if (error_class == NULL) {
        PyObject* package = PyImport_ImportModule("vorlanx");
        if (package == NULL) return NULL;
        error_class = PyObject_GetAttrString(package, "Error");
        Py_DECREF(package);
    }
    return error_class;
}

/* Raises vorlanx.Error for the failed decoder: its number, its line, the
 * message the program prints (without the final newline; one character for
 * each byte, as the message quotes an input line of any bytes) and the
 * text `partial[0, partial_length)` that the caller has not received. */
static void raise_decode_error(const vorlanx_decoder* decoder, const char* partial, size_t partial_length) {
    PyObject* cls = get_error_class();
    if (cls == NULL) return;
    const char* text = vorlanx_error_message(decoder);
    size_t length = strlen(text);
    if (length > 0 && text[length - 1] == '\n') --length;
    long line = vorlanx_error_line(decoder);

    PyObject* message = PyUnicode_DecodeLatin1(text, (Py_ssize_t)length, NULL);
    PyObject* code = PyLong_FromLong(vorlanx_error_code(decoder));
    PyObject* line_number = line > 0 ? PyLong_FromLong(line) : (Py_INCREF(Py_None), Py_None);
    PyObject* rest = PyBytes_FromStringAndSize(partial != NULL ? partial : "", (Py_ssize_t)partial_length);
    if (message != NULL && code != NULL && line_number != NULL && rest != NULL) {
        PyObject* error = PyObject_CallFunctionObjArgs(cls, message, code, line_number, rest, NULL);
        if (error != NULL) {
            PyErr_SetObject(cls, error);
            Py_DECREF(error);
        }
    }
    Py_XDECREF(message);
    Py_XDECREF(code);
    Py_XDECREF(line_number);
    Py_XDECREF(rest);
}

/* A status that no correct call gives. */
static void raise_status(vorlanx_status status) {
    if (status == VORLANX_NO_MEMORY)
        PyErr_NoMemory();
    else
        PyErr_Format(PyExc_SystemError, "vorlanx: the decoder answered %d", (int)status);
}

/* ------------------------------------------------------------------------
 * decompress()
 * ------------------------------------------------------------------------ */

PyDoc_STRVAR(decompress_doc,
             "decompress(data, /)\n"
             "--\n"
             "\n"
             "Decode a whole Compact RINEX file to RINEX observation text.\n"
             "\n"
             "data is any bytes-like object holding the complete compact file; the\n"
             "result is the RINEX text as bytes, exactly what the vorlanx program\n"
             "writes. An invalid or truncated file raises vorlanx.Error, whose\n"
             "partial attribute holds the text of the complete epochs before the\n"
             "error.");

static PyObject* module_decompress(PyObject* module, PyObject* data) {
    (void)module;
    char* src = NULL;
    Py_ssize_t size = 0;
    PyObject* input = input_bytes(data, &src, &size);
    if (input == NULL) return NULL;
    vorlanx_decoder* decoder = NULL;
    char* text = NULL;
    size_t length = 0;
    vorlanx_status status = VORLANX_NO_MEMORY;
    Py_BEGIN_ALLOW_THREADS
    decoder = vorlanx_create();
    if (decoder != NULL) status = vorlanx_decode_alloc(decoder, src, (size_t)size, &text, &length);
    Py_END_ALLOW_THREADS
    Py_DECREF(input);

    PyObject* result = NULL;
    if (status == VORLANX_FINISHED)
        result = bytes_of(text, length);
    else if (status == VORLANX_FAILED)
        raise_decode_error(decoder, text, length);
    else
        raise_status(status);
    vorlanx_free_text(text);
    vorlanx_free(decoder);
    return result;
}

/* ------------------------------------------------------------------------
 * Decompressor
 * ------------------------------------------------------------------------ */

typedef struct {
    PyObject_HEAD
    vorlanx_decoder* decoder;
    PyThread_type_lock lock;
    int finished; /* the text has ended: at a 0x1A byte, or at flush() */
    int flushed;  /* flush() has been called and has not failed */
    int failed;   /* the decoder has failed; its error stays in it */
} Decompressor;

/* Takes the object's lock, waiting without the GIL when another thread
 * holds it. */
static void lock_decompressor(Decompressor* self) {
    if (!PyThread_acquire_lock(self->lock, NOWAIT_LOCK)) {
        Py_BEGIN_ALLOW_THREADS
        PyThread_acquire_lock(self->lock, WAIT_LOCK);
        Py_END_ALLOW_THREADS
    }
}

static PyObject* Decompressor_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    if (!PyArg_ParseTuple(args, ":Decompressor")) return NULL;
    if (kwargs != NULL && PyObject_Length(kwargs) > 0) {
        PyErr_SetString(PyExc_TypeError, "Decompressor() takes no keyword arguments");
        return NULL;
    }
    allocfunc alloc = (allocfunc)PyType_GetSlot(type, Py_tp_alloc);
    Decompressor* self = (Decompressor*)alloc(type, 0);
    if (self == NULL) return NULL;
    self->decoder = vorlanx_create();
    self->lock = PyThread_allocate_lock();
    self->finished = 0;
    self->flushed = 0;
    self->failed = 0;
    if (self->decoder == NULL || self->lock == NULL) {
        Py_DECREF(self);
        return PyErr_NoMemory();
    }
    return (PyObject*)self;
}

static void Decompressor_dealloc(PyObject* object) {
    Decompressor* self = (Decompressor*)object;
    PyTypeObject* type = Py_TYPE(object);
    vorlanx_free(self->decoder);
    if (self->lock != NULL) PyThread_free_lock(self->lock);
    freefunc tp_free = (freefunc)PyType_GetSlot(type, Py_tp_free);
    tp_free(object);
    Py_DECREF(type);
}

/* One call on the decoder: `src[0, size)` of input, the last when `end`.
 * Called with the lock held. */
static PyObject* Decompressor_run(Decompressor* self, const char* src, size_t size, vorlanx_input_end end) {
    if (self->failed) {
        /* The same error again; its text has been handed out before. */
        raise_decode_error(self->decoder, NULL, 0);
        return NULL;
    }
    text_buffer text = {NULL, 0, 0};
    vorlanx_status status;
    Py_BEGIN_ALLOW_THREADS
    status = decode_into(self->decoder, src, size, end, &text);
    Py_END_ALLOW_THREADS

    PyObject* result = NULL;
    if (status == VORLANX_NEEDS_INPUT || status == VORLANX_FINISHED) {
        if (status == VORLANX_FINISHED) self->finished = 1;
        result = bytes_of(text.data, text.length);
    } else if (status == VORLANX_FAILED) {
        self->failed = 1;
        raise_decode_error(self->decoder, text.data, text.length);
    } else {
        raise_status(status);
    }
    free(text.data);
    return result;
}

PyDoc_STRVAR(Decompressor_decompress_doc,
             "decompress($self, data, /)\n"
             "--\n"
             "\n"
             "Feed the next piece of the compact file and return the RINEX text\n"
             "completed by it: every header line, event record and epoch whose\n"
             "input is all there (b\"\" when the piece completes none).\n"
             "\n"
             "data is any bytes-like object, of any size, cut anywhere. After the\n"
             "file's end (a 0x1A byte, as in DOS text files) the rest is passed over\n"
             "and b\"\" returned, as the program reads nothing after it. Raises\n"
             "vorlanx.Error when the input is invalid, and EOFError after flush().");

static PyObject* Decompressor_decompress(PyObject* object, PyObject* data) {
    Decompressor* self = (Decompressor*)object;
    char* src = NULL;
    Py_ssize_t size = 0;
    PyObject* input = input_bytes(data, &src, &size);
    if (input == NULL) return NULL;
    PyObject* result = NULL;
    lock_decompressor(self);
    if (self->flushed)
        PyErr_SetString(PyExc_EOFError, "End of stream already reached");
    else if (self->finished)
        result = PyBytes_FromStringAndSize("", 0);
    else
        result = Decompressor_run(self, src, (size_t)size, VORLANX_MORE);
    PyThread_release_lock(self->lock);
    Py_DECREF(input);
    return result;
}

PyDoc_STRVAR(Decompressor_flush_doc,
             "flush($self, /)\n"
             "--\n"
             "\n"
             "End the input: return the rest of the RINEX text and set eof.\n"
             "\n"
             "Raises vorlanx.Error when the file ends inside a record (error 8, the\n"
             "truncated file) or is otherwise invalid. After the end, returns b\"\".");

static PyObject* Decompressor_flush(PyObject* object, PyObject* unused) {
    (void)unused;
    Decompressor* self = (Decompressor*)object;
    PyObject* result;
    lock_decompressor(self);
    if (self->finished)
        result = PyBytes_FromStringAndSize("", 0);
    else
        result = Decompressor_run(self, NULL, 0, VORLANX_END);
    if (result != NULL) self->flushed = 1;
    PyThread_release_lock(self->lock);
    return result;
}

static PyObject* Decompressor_get_eof(PyObject* object, void* closure) {
    (void)closure;
    return PyBool_FromLong(((Decompressor*)object)->finished);
}

static PyObject* Decompressor_get_needs_input(PyObject* object, void* closure) {
    (void)closure;
    const Decompressor* self = (const Decompressor*)object;
    return PyBool_FromLong(!self->finished && !self->failed);
}

static PyMethodDef Decompressor_methods[] = {
    {"decompress", Decompressor_decompress, METH_O, Decompressor_decompress_doc},
    {"flush", Decompressor_flush, METH_NOARGS, Decompressor_flush_doc},
    {NULL, NULL, 0, NULL},
};

static PyGetSetDef Decompressor_getset[] = {
    {"eof", Decompressor_get_eof, NULL,
     "True once the text has ended: at flush(), or at a 0x1A byte, after which\n"
     "the file has nothing more to read.",
     NULL},
    {"needs_input", Decompressor_get_needs_input, NULL,
     "True while the decoder takes more input: decompress() always returns all\n"
     "the text its input completes, so this is False only at the end or after\n"
     "an error.",
     NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

PyDoc_STRVAR(Decompressor_doc,
             "Decompressor()\n"
             "--\n"
             "\n"
             "Decode a Compact RINEX file that arrives in pieces.\n"
             "\n"
             "Feed the pieces to decompress(), in order, then call flush(). The text\n"
             "they return, joined, is exactly what vorlanx.decompress() returns for\n"
             "the whole file. After an error every call raises the same error again\n"
             "(with an empty partial: its text has been handed out already). An\n"
             "object may be shared by threads: they take turns.");

static PyType_Slot Decompressor_slots[] = {
    {Py_tp_new, (void*)Decompressor_new},
    {Py_tp_dealloc, (void*)Decompressor_dealloc},
    {Py_tp_methods, Decompressor_methods},
    {Py_tp_getset, Decompressor_getset},
    {Py_tp_doc, (void*)Decompressor_doc},
    {0, NULL},
};

static PyType_Spec Decompressor_spec = {
    "vorlanx.Decompressor",
    sizeof(Decompressor),
    0,
    Py_TPFLAGS_DEFAULT,
    Decompressor_slots,
};

/* ------------------------------------------------------------------------
 * The module
 * ------------------------------------------------------------------------ */

static PyMethodDef module_methods[] = {
    {"decompress", module_decompress, METH_O, decompress_doc},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "vorlanx._vorlanx",
    "The decoder of the vorlanx library; use it through the vorlanx package.",
    -1,
    module_methods,
    NULL,
    NULL,
    NULL,
    NULL,
};

PyMODINIT_FUNC PyInit__vorlanx(void) {
    PyObject* module = PyModule_Create(&module_def);
    if (module == NULL) return NULL;
    if (decompressor_type == NULL) {
        decompressor_type = PyType_FromSpec(&Decompressor_spec);
        if (decompressor_type == NULL) goto fail;
    }
    Py_INCREF(decompressor_type);
    if (PyModule_AddObject(module, "Decompressor", decompressor_type) < 0) {
        Py_DECREF(decompressor_type);
        goto fail;
    }
    if (PyModule_AddStringConstant(module, "VERSION", vorlanx_version_string()) < 0) goto fail;
    return module;
fail:
    Py_DECREF(module);
    return NULL;
}
