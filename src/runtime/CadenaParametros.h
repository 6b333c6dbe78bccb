#pragma once

#include <QString>
#include <optional>

namespace ModGlobal {

// The command-line parameter string with which the family's programs start one another.
struct CadenaParametros {
    QString server;
    QString dbName;
    QString usuario;
    QString password;
    QString parametroAdicional;
    QString usuarioLogeado;
    QString caja;

    // " ; @server=...; @dbname=...; @usuario=...; @Password=...; @ParametroAdicional=...; druv@ ;
    // @UsuarioLogeado = ...; @Caja=...;" with the values as they are.
    QString texto() const;
    // The same with the password as "***": the only form fit for a log or a screen.
    QString textoSeguro() const;
    // A value holding ";" or a tag with its "=" ("@Server=") would change what a reader finds: the tag of
    // the first such value ("@server", ...), or empty when every value can be written.
    QString valorNoPermitido() const;
};

// The value of `tag` ("@Server" or "Server", any case) in a command line: the text after "@Tag=" (blanks
// allowed before "=") up to the next ";" or the end, trimmed; only that one "=" is removed. A tag only
// matches when "=" follows it, so "@Usuario" is not found inside "@UsuarioLogeado". nullopt when absent.
std::optional<QString> ValorParametro(const QString& lineaComando, const QString& tag);

// What the start-up reads of the command line; absent items are empty.
struct ParametrosInicio {
    QString server;
    QString dbName;
    QString usuario;
    QString password;
    QString parametroAdicional;
    QString menu;
    QString caja;
    QString usuarioLogeado;
};
ParametrosInicio LeeParametros(const QString& lineaComando);

} // namespace ModGlobal
