;; emacs-check.el: Emacs's own spelling commands driving velk-speller, with
;; ispell-program-name as the only setting a user makes. Only the question
;; ispell-word and ispell-region ask the user (which suggestion to take) is
;; answered here, by taking the first suggestion or none; the rest is
;; ispell.el and flyspell.el as Debian ships them. Prints one line per step
;; for emacs-check.sh to compare.
(setq ispell-program-name (getenv "VELK_SPELLER"))
(require 'cl-lib)
(require 'ispell)
(require 'flyspell)

(defun velk-flagged ()
  "The words flyspell marks, sorted."
  (let (bad)
    (dolist (o (overlays-in (point-min) (point-max)))
      (when (flyspell-overlay-p o)
        (push (buffer-substring-no-properties (overlay-start o)
                                              (overlay-end o))
              bad)))
    (sort bad #'string<)))

(switch-to-buffer (get-buffer-create "text"))
(insert (getenv "VELK_TEXT"))
(text-mode)
(flyspell-buffer)
(princ (format "flyspell-buffer: %S\n" (velk-flagged)))

(when (equal (getenv "VELK_SESSION") "first")
  ;; ispell-word on "wrod", taking the first suggestion.
  (goto-char (point-min))
  (search-forward "wrod")
  (let (offered)
    (cl-letf (((symbol-function 'ispell-command-loop)
               (lambda (miss _guess _word _start _end)
                 (setq offered miss)
                 (car miss))))
      (ispell-word))
    (princ (format "ispell-word: %S -> %s\n" (car offered)
                   (buffer-substring-no-properties (point-min)
                                                   (line-end-position)))))
  ;; ispell-region over everything, replacing nothing.
  (let (seen)
    (cl-letf (((symbol-function 'ispell-command-loop)
               (lambda (_miss _guess word _start _end)
                 (push word seen)
                 nil)))
      (ispell-region (point-min) (point-max)))
    (princ (format "ispell-region: %S\n" (reverse seen))))
  ;; "i": insert "Velktrell" into the personal dictionary (the key goes to
  ;; ispell's own command loop; its "Save?" question reads "y" from
  ;; standard input).
  (goto-char (point-min))
  (search-forward "Velktrell")
  (let ((unread-command-events (list ?i)))
    (ispell-word))
  ;; Emacs ends its speller process when it exits; wait until the "#" it
  ;; sent has been answered by a saved file.
  (let ((file (getenv "VELK_PERSONAL")) (tries 0))
    (while (and (not (file-exists-p file)) (< tries 100))
      (accept-process-output nil 0.1)
      (setq tries (1+ tries)))
    (princ (format "\npersonal dictionary: %S\n"
                   (and (file-exists-p file)
                        (split-string (with-temp-buffer
                                        (insert-file-contents file)
                                        (buffer-string))
                                      "\n" t))))))
