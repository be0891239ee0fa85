; A stand-in for the charting program, as a DOS .EXE: it reads the data
; directory from field 1 of KVELDRIN.DEF in its current directory, reads
; XYZ.STK from there and copies what it read to OUT.TXT in the current
; directory. When a file cannot be opened, OUT.TXT says which.
;
; Build: nasm -f bin -o KVELDRIN.EXE readstk.asm
; Labels are file offsets; with DS = CS - 2 paragraphs (the header) they are
; also the offsets of the loaded bytes.

        org 0
header:
        db 'MZ'
        dw (image_end - header) % 512              ; bytes in the last page
        dw (image_end - header + 511) / 512      ; pages
        dw 0                            ; relocations
        dw 2                            ; header paragraphs
        dw 0x1000                       ; extra paragraphs wanted (buffers, stack)
        dw 0xFFFF                       ; extra paragraphs at most
        dw 0                            ; SS, relative to the load segment
        dw 0xF000                       ; SP
        dw 0                            ; checksum
        dw start - 32                   ; IP
        dw 0                            ; CS, relative to the load segment
        dw 0x1C                         ; relocation table
        dw 0                            ; overlay
        times 32 - ($ - $$) db 0

start:
        mov ax, cs
        sub ax, 2
        mov ds, ax
        mov es, ax
        cld

        mov dx, defname                 ; read KVELDRIN.DEF
        mov di, defname
        mov ax, 3D00h
        int 21h
        jc failed
        mov bx, ax
        mov ah, 3Fh
        mov cx, 255
        mov dx, defbuf
        int 21h
        jc failed
        mov cx, ax
        mov ah, 3Eh
        int 21h

        mov si, defbuf                  ; field 1, then \XYZ.STK
        mov di, pathbuf
field:  jcxz fieldend
        lodsb
        cmp al, ','
        je fieldend
        cmp al, 13
        je fieldend
        cmp al, 10
        je fieldend
        stosb
        dec cx
        jmp field
fieldend:
        cmp di, pathbuf
        je addname
        cmp byte [di - 1], '\'
        je addname
        mov al, '\'
        stosb
addname:
        mov si, stkname
addch:  lodsb
        stosb
        test al, al
        jnz addch

        mov dx, pathbuf                 ; read the price history
        mov ax, 3D00h
        int 21h
        jc failedpath
        mov bx, ax
        mov ah, 3Fh
        mov cx, 8000
        mov dx, databuf
        int 21h
        jc failedpath
        mov [datalen], ax
        mov ah, 3Eh
        int 21h

        mov dx, outname                 ; and copy it to OUT.TXT
        mov cx, [datalen]
        mov si, databuf
        call writeout
        mov ax, 4C00h
        int 21h

failedpath:
        mov di, pathbuf
failed: ; di: the name that could not be opened
        mov si, di
        mov di, msgname
fcopy:  lodsb
        stosb
        test al, al
        jnz fcopy
        mov cx, di
        sub cx, msg + 1
        mov si, msg
        call writeout
        mov ax, 4C01h
        int 21h

; Writes cx bytes at si to OUT.TXT.
writeout:
        push cx
        push si
        mov dx, outname
        xor cx, cx
        mov ah, 3Ch
        int 21h
        pop dx
        pop cx
        jc .done
        mov bx, ax
        mov ah, 40h
        int 21h
        mov ah, 3Eh
        int 21h
.done:  ret

defname db 'KVELDRIN.DEF', 0
stkname db 'XYZ.STK', 0
outname db 'OUT.TXT', 0
msg     db 'cannot open '
image_end:

; Past the image, in the extra paragraphs.
msgname equ image_end
datalen equ image_end + 200
defbuf  equ image_end + 210
pathbuf equ image_end + 480
databuf equ image_end + 800
