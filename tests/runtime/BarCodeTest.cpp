#include "runtime/Balanza.h"
#include "runtime/ModWSFE_Afip.h"

#include <QString>
#include <gtest/gtest.h>

using namespace ModWSFE_Afip;

namespace {

// The agency's rule as written in its procedure: the smallest digit that, added to 3 x (odd positions)
// + (even positions), reaches a multiple of ten. Found by trying each digit.
int reglaAgencia(const std::string& digits)
{
    int odd = 0;
    int even = 0;
    for (size_t i = 0; i < digits.size(); ++i)
        ((i + 1) % 2 == 1 ? odd : even) += digits[i] - '0';
    const int total = odd * 3 + even;
    for (int d = 0; d <= 9; ++d)
        if ((total + d) % 10 == 0)
            return d;
    return -1;
}

} // namespace

TEST(CodigoBarrasCAE, BuildsTheFieldsInOrderWithTheAgencyCheckDigit)
{
    struct Case {
        const char *cuit, *pv, *cae, *vto, *tipo, *body;
    };
    const Case cases[] = {
        {"20-12345678-9", "0002", "71234567890123", "05/02/2021", "1",
         "20123456789"
         "001"
         "00002"
         "71234567890123"
         "20210205"},
        {"30.71234567/8", "", "61234567890123", "20231231", "6",
         "30712345678"
         "006"
         "00000"
         "61234567890123"
         "20231231"},
        {"2 0 1", "12", "1", "1/1/2020", "011",
         "00000000201"
         "011"
         "00012"
         "1"
         "20200101"},
        {"123456789012", "99999", "00000000000000", "29/02/2024", "201",
         "123456789012"
         "201"
         "99999"
         "00000000000000"
         "20240229"},
    };
    for (const Case& c : cases) {
        const auto code = CodigoBarrasCAE(QString::fromLatin1(c.cuit), QString::fromLatin1(c.pv),
                                          QString::fromLatin1(c.cae), QString::fromLatin1(c.vto),
                                          QString::fromLatin1(c.tipo));
        ASSERT_TRUE(code.has_value()) << c.cuit;
        const std::string body = c.body;
        EXPECT_EQ(code->toStdString(), body + char('0' + reglaAgencia(body))) << c.cuit;
    }
}

TEST(CodigoBarrasCAE, NominalCodeHas42Digits)
{
    const auto code =
        CodigoBarrasCAE(QStringLiteral("20123456789"), QStringLiteral("1"), QStringLiteral("71234567890123"),
                        QStringLiteral("20210205"), QStringLiteral("1"));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->size(), 42);
}

TEST(CodigoBarrasCAE, RefusesFieldsThatAreNotDigits)
{
    struct Case {
        const char *cuit, *cae, *vto, *tipo, *field;
    };
    const Case cases[] = {
        {"20-1234567A-9", "71234567890123", "20210205", "1", "CUIT"},
        {"", "71234567890123", "20210205", "1", "CUIT"},
        {"20123456789", "71234567890123", "2021-02-05", "1", "vencimiento del CAE"},
        {"20123456789", "71234567890123", "31/02/2021", "1", "vencimiento del CAE"},
        {"20123456789", "71234567890123", "", "1", "vencimiento del CAE"},
        {"20123456789", "7123456789012X", "20210205", "1", "CAE"},
        {"20123456789", "71234567890123", "20210205", "B", "tipo de comprobante"},
    };
    for (const Case& c : cases) {
        QString motivo;
        EXPECT_FALSE(CodigoBarrasCAE(QString::fromLatin1(c.cuit), QStringLiteral("1"),
                                     QString::fromLatin1(c.cae), QString::fromLatin1(c.vto),
                                     QString::fromLatin1(c.tipo), &motivo))
            << c.cuit << " " << c.vto;
        EXPECT_EQ(motivo, QString::fromLatin1(c.field)) << c.cuit << " " << c.vto;
    }
}

TEST(DigitoVerificador, FollowsTheModulo10Rule)
{
    EXPECT_EQ(DigitoVerificador(QStringLiteral("01234567890")), QStringLiteral("5"));
    EXPECT_EQ(DigitoVerificador(QString()), QStringLiteral("0"));
    EXPECT_EQ(DigitoVerificador(QStringLiteral("55")), QStringLiteral("0")); // 15 + 5 = 20
    EXPECT_EQ(DigitoVerificador(QStringLiteral("12a")), QString());
    const std::string longest(41, '9');
    EXPECT_EQ(DigitoVerificador(QString::fromStdString(longest)).toInt(), reglaAgencia(longest));
}

// ---- weighing-scale labels

namespace {
struct Decoded {
    bool escala;
    QString codigo;
    double cantidad;
    double importe;
    int signo;
};

Decoded decode(const char* mascara, const char* decimales, const char* code, double cantidad = 7,
               double importe = 9)
{
    Decoded d{false, QString::fromLatin1(code), cantidad, importe, 1};
    d.escala = ModGlobal::DecodificaBalanza({QString::fromLatin1(mascara), QString::fromLatin1(decimales)},
                                            d.codigo, d.cantidad, d.importe, d.signo);
    return d;
}
} // namespace

TEST(DecodificaBalanza, DecodesLabelsOfTheLayouts)
{
    struct Case {
        const char *mascara, *dec, *code;
        const char* codigo;
        double cantidad, importe;
        int signo;
    };
    const Case cases[] = {
        // no layout: only the sign
        {"", "", "-2123450001258", "2123450001258", 7, 9, -1},
        {"2CCCCCTTTTTT0", "", "2123450001258", "12345", 1, 125, 1},
        {"2cccccTTTTTT0", "0", "-2123450001258", "12345", -1, -125, -1},
        {"2CCCCCTTTTTT0", "2", "2123450001258", "12345", 1, 1.25, 1},
        {"0CCCCCPPPPPP", "", "0123450012503", "12345", 1.25, 9, 1},
        {"0CCCCCPPPPPP", "", "123450012503", "12345", 1.25, 9, 1},
        {"CCCCCCQQQQQ", "2", "-012345001500", "012345", -1.5, 9, -1},
        {"CCCCC0PPPPP", "", "123450123456", "1234", 7, 9, 1},
        {"CCCCC0QQQQQ", "", "123450123456", "12345", 7, 9, 1},
        {"CCCC0TTTTTT", "", "123400001234", "1234", 1, 9, 1},
        {"CCCCCCTTTTT", "1", "-012345001500", "012345", -1, 15, -1}, // amount without sign
        {"0CCCCCPPPPP", "", "-012345002500", "12345", -0.25, 9, -1},
        {"NOSUCHLAYOUT", "", "123450123456", "123450123456", 7, 9, 1},
        // a twelve-character code made of a minus sign and eleven digits keeps its sign
        {"", "", "-12345678901", "-12345678901", 7, 9, 1},
    };
    for (const Case& c : cases) {
        const Decoded d = decode(c.mascara, c.dec, c.code);
        ASSERT_TRUE(d.escala) << c.mascara << " " << c.code;
        EXPECT_EQ(d.codigo, QString::fromLatin1(c.codigo)) << c.mascara << " " << c.code;
        EXPECT_DOUBLE_EQ(d.cantidad, c.cantidad) << c.mascara << " " << c.code;
        EXPECT_DOUBLE_EQ(d.importe, c.importe) << c.mascara << " " << c.code;
        EXPECT_EQ(d.signo, c.signo) << c.mascara << " " << c.code;
    }
}

TEST(DecodificaBalanza, RejectsCodesThatAreNoLabelsAndChangesNothing)
{
    for (const char* code : {"7712345678901", "12.456789012", "1234/6789012", "$23456789012", "2*3456789012",
                             "12-456789012", "12345", "2123450001X58", "4123450001258", "1234567890123456"}) {
        const Decoded d = decode("2CCCCCTTTTTT0", "", code);
        EXPECT_FALSE(d.escala) << code;
        EXPECT_EQ(d.codigo, QString::fromLatin1(code));
        EXPECT_EQ(d.cantidad, 7);
        EXPECT_EQ(d.importe, 9);
        EXPECT_EQ(d.signo, 1);
    }
    // Any twelve characters pass the shape test.
    EXPECT_TRUE(decode("", "", "ABCDEFGHIJKL").escala);
}

TEST(DecodificaBalanza, DecimalsOutsideTheRangeAreAnErrorNotAGuess)
{
    QString code = QStringLiteral("2123450001258");
    double cantidad = 7, importe = 9;
    int signo = 1, error = 0;
    EXPECT_TRUE(ModGlobal::DecodificaBalanza({QStringLiteral("2CCCCCTTTTTT0"), QStringLiteral("7")}, code,
                                             cantidad, importe, signo, &error));
    EXPECT_EQ(error, ModGlobal::ErrorDecimalesBalanza);
    EXPECT_EQ(code, QStringLiteral("2123450001258"));
    EXPECT_EQ(importe, 9);
}

TEST(AjustaUnidadBalanza, RescalesOnlyThreeLayoutsForNonKilogramArticles)
{
    struct Case {
        const char *mascara, *ud;
        double in;
        int signo;
        double out;
    };
    const Case cases[] = {
        {"0CCCCCPPPPP", "UN", -0.25, -1, -250}, {"0CCCCCPPPPPP", " un ", 1.25, 1, 1250},
        {"0CCCCCQQQQQ", "UN", 3.5, -1, -1},     {"0CCCCCPPPPP", " kg ", 0.25, 1, 0.25},
        {"CCCCCCPPPPP", "UN", 0.25, 1, 0.25},   {"", "UN", 0.25, 1, 0.25},
    };
    for (const Case& c : cases) {
        double q = c.in;
        ModGlobal::AjustaUnidadBalanza({QString::fromLatin1(c.mascara), {}}, QStringLiteral("KG"), q,
                                       QString::fromLatin1(c.ud), c.signo);
        EXPECT_DOUBLE_EQ(q, c.out) << c.mascara << " " << c.ud;
    }
}
